/*
 * Condenses the frame times of a run into one printable line, together with CPU use and peak
 * memory read from getrusage. Construction samples the process's CPU time and report takes a
 * second sample, so the object has to be created when the measured run starts for the CPU share to
 * fit the wall time passed in.
 */
#include "platform/sdl/FrameStats.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace kestrova::sdl {

namespace {
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// Linux gives ru_maxrss in kilobytes, hence the division by 1024 in report to print MB.
long peakResidentKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
}  // namespace

FrameStats::FrameStats() : cpuAtStart_(cpuSeconds()) {}

double FrameStats::percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100 * values.size()));
    // 50 values at p = 99 give ceil(49.5) = 50, so index 49; the clamp keeps p = 0 from reaching
    // index -1.
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::string FrameStats::report(double wall) const {
    // The first frame rasterizes the art and is reported on its own.
    const double first = frames_.empty() ? 0 : frames_.front();
    const std::vector<double> rest(frames_.begin() + (frames_.empty() ? 0 : 1), frames_.end());
    const double mean = rest.empty() ? 0 : std::accumulate(rest.begin(), rest.end(), 0.0) / rest.size();
    const double cpu = cpuSeconds() - cpuAtStart_;
    char line[256];
    std::snprintf(line, sizeof line,
                  "frames %zu in %.2f s (%.1f/s, %zu with changes); first frame %.1f ms; then frame time "
                  "mean %.2f ms, p99 %.2f ms; CPU %.1f %% of one core; peak resident %.1f MB",
                  frames_.size(), wall, wall > 0 ? frames_.size() / wall : 0.0, changed_, first * 1e3, mean * 1e3,
                  percentile(rest, 99) * 1e3, wall > 0 ? cpu / wall * 100 : 0.0, peakResidentKb() / 1024.0);
    return line;
}

}  // namespace kestrova::sdl
