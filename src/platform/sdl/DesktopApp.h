#pragma once
#include <functional>
#include <optional>
#include <string>

namespace kestrova {
class Engine;
}

namespace kestrova::sdl {

struct DesktopOptions {
    std::string screenshotPath;  // written when the program ends
    double quitAfterSeconds = -1;  // below 0: run until the window closes
    bool frameStats = false;
};

// The lines of a usage text that explain the options below.
extern const char* const kDesktopOptionsHelp;

// Parses --screenshot FILE, --quit-after SECONDS, --frame-stats; nullopt (and a message on stderr, then `usage`)
// on bad arguments. A program with options of its own passes its whole usage text.
std::optional<DesktopOptions> parseDesktopOptions(int argc, char** argv, const std::string& usage = {});

// Opens the window, makes an Engine with the desktop services, calls start(engine) (which registers and loads the
// first scene), then runs the frame loop until quit. Returns the exit code.
int runDesktop(const DesktopOptions& options, const std::function<void(Engine&)>& start);

}  // namespace kestrova::sdl
