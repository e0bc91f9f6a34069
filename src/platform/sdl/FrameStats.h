#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace kestrova::sdl {

// Frame times and CPU use over a run, for --frame-stats.
class FrameStats {
public:
    FrameStats();
    // Seconds spent producing one drawn frame (game update, drawing, presenting).
    void addFrame(double seconds) { frames_.push_back(seconds); }
    // Mean and 99th percentile frame time, frames drawn per second of the run,
    // CPU use (user + system, % of one core) and peak resident memory.
    std::string report(double wallSeconds) const;

    static double percentile(std::vector<double> values, double p);

private:
    std::vector<double> frames_;
    double cpuAtStart_ = 0;
};

}  // namespace kestrova::sdl
