#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace kestrova::sdl {

// Frame times and CPU use over a run, for --frame-stats.
class FrameStats {
public:
    FrameStats();
    // Seconds spent on one frame (game update, drawing, presenting); `changed`:
    // something on screen changed and was drawn.
    void addFrame(double seconds, bool changed) {
        frames_.push_back(seconds);
        if (changed) ++changed_;
    }
    // Mean and 99th percentile frame time, frames per second of the run,
    // CPU use (user + system, % of one core) and peak resident memory.
    std::string report(double wallSeconds) const;

    static double percentile(std::vector<double> values, double p);

private:
    std::vector<double> frames_;
    std::size_t changed_ = 0;
    double cpuAtStart_ = 0;
};

}  // namespace kestrova::sdl
