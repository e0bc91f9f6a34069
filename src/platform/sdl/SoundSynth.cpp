#include "platform/sdl/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace kestrova::sdl {

namespace {
constexpr double kTau = 6.283185307179586;

// A sound being mixed as floats, then written as 16-bit samples.
struct Track {
    std::vector<double> s;
    explicit Track(double seconds) : s(static_cast<std::size_t>(seconds * kSampleRate), 0.0) {}

    // A tone with an attack and an exponential decay; `bend` glides the pitch.
    void tone(double at, double length, double freq, double gain, double decay, double bend = 0,
              double harmonics = 0.3) {
        const auto from = static_cast<std::size_t>(at * kSampleRate);
        const auto n = static_cast<std::size_t>(length * kSampleRate);
        double phase = 0;
        for (std::size_t i = 0; i < n && from + i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double f = freq * std::pow(2.0, bend * t / length);
            phase += kTau * f / kSampleRate;
            const double env = std::min(1.0, t / 0.004) * std::exp(-t * decay) * std::min(1.0, (length - t) / 0.01);
            s[from + i] += gain * env * (std::sin(phase) + harmonics * std::sin(2 * phase) + harmonics * 0.4 * std::sin(3 * phase));
        }
    }
    // A burst of filtered noise: clicks, rattles, thumps.
    void noise(double at, double length, double gain, double decay, double smooth, unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-1, 1);
        const auto from = static_cast<std::size_t>(at * kSampleRate);
        const auto n = static_cast<std::size_t>(length * kSampleRate);
        double y = 0;
        for (std::size_t i = 0; i < n && from + i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            y += (u(rng) - y) * smooth;
            s[from + i] += gain * y * std::exp(-t * decay);
        }
    }
    std::vector<std::int16_t> pcm() const {
        double peak = 1e-9;
        for (double v : s) peak = std::max(peak, std::abs(v));
        const double k = std::min(1.0, 0.9 / peak);
        std::vector<std::int16_t> out(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<std::int16_t>(std::lround(s[i] * k * 32767));
        return out;
    }
};

double note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Each sound's recipe, by name.
struct Recipe {
    std::string_view name;
    std::vector<std::int16_t> (*make)();
};

constexpr Recipe kRecipes[] = {
    {"step",
     [] {
         // A wooden tick as the pawn lands on a square.
         Track t(0.08);
         t.tone(0, 0.07, 1250, 0.6, 70, -0.6, 0.1);
         t.noise(0, 0.03, 0.35, 160, 0.5, 1);
         return t.pcm();
     }},
    {"capture",
     [] {
         // A falling bonk: a pawn sent home.
         Track t(0.45);
         t.tone(0, 0.42, 520, 0.7, 7, -2.2, 0.5);
         t.noise(0, 0.08, 0.4, 40, 0.2, 2);
         return t.pcm();
     }},
    {"home",
     [] {
         // A bright rising chime at the goal.
         Track t(0.7);
         const int notes[] = {3, 7, 10, 15};
         for (int i = 0; i < 4; ++i) t.tone(i * 0.08, 0.5, note(notes[i]), 0.4, 6, 0, 0.15);
         return t.pcm();
     }},
    {"dice_roll",
     [] {
         // A die rattling in a cup and across the table.
         Track t(0.6);
         std::mt19937 rng(7);
         std::uniform_real_distribution<double> gap(0.035, 0.075);
         double at = 0;
         for (unsigned i = 0; at < 0.52; ++i) {
             t.noise(at, 0.03, 0.7 - at, 120, 0.6, 10 + i);
             t.tone(at, 0.025, 1800 + 600 * ((i * 7) % 3), 0.15, 150, 0, 0);
             at += gap(rng);
         }
         return t.pcm();
     }},
    {"my_turn",
     [] {
         // Your turn: two friendly notes upwards.
         Track t(0.45);
         t.tone(0, 0.22, note(7), 0.5, 9, 0, 0.2);
         t.tone(0.12, 0.3, note(12), 0.5, 8, 0, 0.2);
         return t.pcm();
     }},
    {"opponent_turn",
     [] {
         // Someone else's turn: one soft low note.
         Track t(0.3);
         t.tone(0, 0.28, note(-5), 0.45, 12, 0, 0.1);
         return t.pcm();
     }},
    {"time_warning",
     [] {
         // The last quarter of a clock: a tick-tock that quickens.
         Track t(5.0);
         double at = 0, gap = 0.5;
         for (int i = 0; at < 4.9; ++i) {
             t.tone(at, 0.06, i % 2 ? 1500 : 1900, 0.45, 60, 0, 0.05);
             at += gap;
             gap = std::max(0.25, gap * 0.95);
         }
         return t.pcm();
     }},
    {"win",
     [] {
         // A little fanfare.
         Track t(1.5);
         const int melody[] = {3, 7, 10, 15, 10, 15};
         const double at[] = {0, 0.12, 0.24, 0.36, 0.6, 0.72};
         for (int i = 0; i < 6; ++i) t.tone(at[i], i == 5 ? 0.75 : 0.3, note(melody[i]), 0.35, i == 5 ? 2.5 : 5, 0, 0.35);
         t.tone(0.72, 0.75, note(3), 0.2, 2.5, 0, 0.2);
         return t.pcm();
     }},
    {"player_joined",
     [] {
         Track t(0.35);
         t.tone(0, 0.15, note(0), 0.45, 10, 0, 0.2);
         t.tone(0.1, 0.22, note(7), 0.45, 9, 0, 0.2);
         return t.pcm();
     }},
    {"player_left",
     [] {
         Track t(0.4);
         t.tone(0, 0.15, note(7), 0.45, 10, 0, 0.2);
         t.tone(0.1, 0.28, note(0), 0.45, 8, -0.3, 0.2);
         return t.pcm();
     }},
};
}  // namespace

std::vector<std::int16_t> synthesizeSound(std::string_view name) {
    for (const Recipe& r : kRecipes)
        if (r.name == name) return r.make();
    return {};
}

}  // namespace kestrova::sdl
