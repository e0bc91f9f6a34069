// Kestrova. With the desktop front end built in, opens the window on the
// start-up scene "LoginSplash" (or, with --match, straight into an offline
// match against bots); without it, or with --headless, plays an offline
// match headless and prints its progress.
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/HeadlessPlayer.h"
#include "app/OfflineMatch.h"
#include "match/GameGUIController.h"
#include "match/PlayerAvatarController.h"
#include "platform/Log.h"
#include "platform/Network.h"
#include "platform/Preferences.h"
#include "rules/LudoRules.h"
#include "session/GameManager.h"

#ifndef KESTROVA_HAS_DESKTOP
#define KESTROVA_HAS_DESKTOP 0
#endif
#if KESTROVA_HAS_DESKTOP
#include "platform/sdl/DesktopApp.h"
#endif

using namespace kestrova;

namespace {

// Prints the moments of a headless match a person would care about.
class ProgressPrinter : public MatchObserver {
public:
    void matchStarted(MyGameMode mode, const BoardState& board, const std::vector<bool>&) override {
        std::printf("Offline %s match, %d seats: you against %d bot%s\n", toString(mode), board.seats, board.seats - 1,
                    board.seats == 2 ? "" : "s");
    }
    void turnGiven(int) override { ++turns_; }
    void boardSettled(const BoardState& board, const std::array<bool, 4>&) override {
        for (int s = 0; s < board.seats; ++s) {
            const int home = board.pawnsAtGoal(s);
            if (home > home_[static_cast<std::size_t>(s)])
                std::printf("  turn %d: %s %s pawn %d home\n", turns_, seatName(s).c_str(), verb(s, "brings", "bring"),
                            home);
            home_[static_cast<std::size_t>(s)] = home;
        }
    }
    void timedOut(int seat) override { std::printf("  turn %d: %s ran out of time\n", turns_, seatName(seat).c_str()); }
    void seatFinished(int seat, int place) override {
        std::printf("  turn %d: %s %s, place %d\n", turns_, seatName(seat).c_str(), verb(seat, "finishes", "finish"),
                    place);
    }
    void matchEnded(const std::vector<int>&, const std::string& hash) override {
        std::printf("Match over after %d turns (board %s)\n", turns_, hash.c_str());
    }

private:
    static std::string seatName(int seat) {
        const auto& seats = GameManager::Instance().playerObjects;
        if (seat < 0 || seat >= static_cast<int>(seats.size())) return "seat " + std::to_string(seat);
        return seats[static_cast<std::size_t>(seat)]->name;
    }
    // The local player who has no name of their own is "You", who takes the plain verb.
    static const char* verb(int seat, const char* third, const char* second) {
        return seatName(seat) == "You" ? second : third;
    }
    int turns_ = 0;
    std::array<int, 4> home_{};
};

int playHeadless(int seats, MyGameMode mode, std::uint64_t seed) {
    Log::setLevel(LogLevel::Warning);
    HeadlessEngine headless(seed);
    HeadlessPlayer player(seed + 1);
    GameManager::Instance().matchObserver = std::make_shared<ProgressPrinter>();
    if (!playOfflineMatch(headless, player, seats, mode)) {
        std::fprintf(stderr, "The match did not end.\n");
        return 1;
    }
    // The result window, as its nodes show it.
    const auto& gui = *GameManager::Instance().gameGUIController;
    std::printf("Result:\n");
    for (std::size_t i = 0; i < gui.playersFinished.size(); ++i)
        std::printf("  %zu. %s\n", i + 1, gui.playersFinished[i]->name.c_str());
    std::printf("Prizes: first %d, second %d (offline tables play for no coins)\n", gui.firstPlacePrize,
                gui.secondPlacePrize);
    return 0;
}

}  // namespace

namespace {
// Every option, with or without a display: the window's own come from the desktop front end.
std::string usage() {
    std::string text =
        "usage: kestrova [--match] [--seats 2|4] [--mode Classic|Master|Quick]"
#if KESTROVA_HAS_DESKTOP
        "\n                [--screenshot FILE] [--quit-after SECONDS] [--frame-stats]"
#endif
        "\n       kestrova --headless [--seats 2|4] [--mode Classic|Master|Quick] [--seed N]\n"
        "  --match               open an offline match against bots straight away\n"
        "  --seats 2|4           seats at that table (default 4)\n"
        "  --mode Classic|Master|Quick  its rules (default Classic)\n"
        "  --headless            play that match in the terminal, the local seat by a scripted\n"
        "                        player (also what happens without a display)\n"
        "  --seed N              the headless match's draws, 0 to 18446744073709551615 (default: the clock)\n";
#if KESTROVA_HAS_DESKTOP
    text += sdl::kDesktopOptionsHelp;
#endif
    return text + "  -h, --help            print this and exit\n";
}

bool connects(int family, const sockaddr* address, socklen_t length) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, address, length) == 0;
    ::close(fd);
    return ok;
}

// The display found ("x11" or "wayland" in `why`), or why there is none.
bool findDisplay(std::string& why) {
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver && *driver) {
        why = driver;
        return true;
    }
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string path = wayland[0] == '/' ? wayland : std::string(runtime ? runtime : "") + "/" + wayland;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() < sizeof(address.sun_path)) {
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            if (connects(AF_UNIX, reinterpret_cast<sockaddr*>(&address), sizeof(address))) {
                why = "wayland";
                return true;
            }
        }
    }
    const char* x = std::getenv("DISPLAY");
    if (!x || !*x) {
        why = "no display (DISPLAY is not set)";
        return false;
    }
    const std::string display = x;
    const auto colon = display.rfind(':');
    int number = -1;
    if (colon != std::string::npos) {
        const char* begin = display.c_str() + colon + 1;
        const char* end = begin + std::strcspn(begin, ".");
        if (const auto [at, ec] = std::from_chars(begin, end, number); ec != std::errc() || at != end) number = -1;
    }
    why = "the display \"" + display + "\" cannot be reached";
    if (number < 0 || number > 59535) return false;
    const std::string host = display.substr(0, colon);
    if (host.empty() || host == "unix") {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (!connects(AF_UNIX, reinterpret_cast<sockaddr*>(&address), sizeof(address))) return false;
        why = "x11";
        return true;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0) return false;
    bool ok = false;
    for (addrinfo* a = found; a && !ok; a = a->ai_next) ok = connects(a->ai_family, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
    if (ok) why = "x11";
    return ok;
}

// An X server answers at DISPLAY (":N" on its local socket, "host:N" on TCP
// port 6000 + N), or a Wayland compositor's socket is there; the window is
// then asked of that one only, so a display that refuses it fails the start
// instead of an invisible off-screen window. An explicit SDL_VIDEODRIVER is
// the user's own choice and is not second-guessed.
bool usableDisplay(std::string& why) {
    const bool found = findDisplay(why);
    if (found && !std::getenv("SDL_VIDEODRIVER")) ::setenv("SDL_VIDEODRIVER", why.c_str(), 1);
    return found;
}

int refuse(const std::string& what) {
    std::fprintf(stderr, "kestrova: %s\n%s", what.c_str(), usage().c_str());
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    registerScenes();
    bool headless = !KESTROVA_HAS_DESKTOP;
    bool match = false, seedGiven = false;
    int seats = 4;
    MyGameMode mode = MyGameMode::Classic;
    std::uint64_t seed = static_cast<std::uint64_t>(std::time(nullptr));
    std::vector<char*> rest{argv[0]};  // what the desktop front end reads
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--match") {
            match = true;
        } else if (arg == "--seats" && hasValue) {
            const std::string n = argv[++i];
            ok = n == "2" || n == "4";
            seats = n == "2" ? 2 : 4;
        } else if (arg == "--mode" && hasValue) {
            ok = parseMode(argv[++i], mode);
        } else if (arg == "--seed" && hasValue) {
            ok = parseWhole(argv[++i], seed);
            seedGiven = true;
        } else {
            rest.push_back(argv[i]);
        }
        if (!ok) return refuse("bad value for " + arg + ": \"" + argv[i] + "\"" +
                               (arg == "--seed" ? " (a whole number from 0 to 18446744073709551615)" : ""));
    }
    // No window without a usable display: play the match headless instead,
    // rather than in a window nobody sees.
    if (std::string why; !headless && !usableDisplay(why)) {
        std::fprintf(stderr, "kestrova: %s: playing headless\n", why.c_str());
        headless = true;
    }
    // The home folder holds the preferences and the log: a file in its place is refused, never replaced.
    const std::string home = Preferences::defaultFolder();
    if (std::error_code ec; std::filesystem::exists(home, ec) && !std::filesystem::is_directory(home, ec)) {
        std::fprintf(stderr, "kestrova: %s is not a folder; set KESTROVA_HOME to a folder, or leave it unset\n",
                     home.c_str());
        return 2;
    }
    // A folder that cannot be made shows when the log and the preferences are written.
    Preferences::prepareFolder(home);
    Log::setFile((std::filesystem::path(home) / "kestrova.log").string());
    if (headless) {
        if (rest.size() > 1) return refuse("not an option of the headless game: " + std::string(rest[1]));
        return playHeadless(seats, mode, seed);
    }
#if KESTROVA_HAS_DESKTOP
    // The window's random draws are seeded by the system; a seed would be ignored.
    if (seedGiven) return refuse("--seed is for --headless only");
    const auto options = sdl::parseDesktopOptions(static_cast<int>(rest.size()), rest.data(), usage());
    if (!options) return 2;
    // Only the window goes online: the headless game above never loads the network stack.
    if (const auto why = loadNetworkLibrary()) {
        std::fprintf(stderr, "kestrova: %s\n", why->c_str());
        return 1;
    }
    return sdl::runDesktop(*options, [match, seats, mode](Engine& engine) {
        if (!match) {
            engine.loadScene("LoginSplash");
            return;
        }
        // Shown while the bots take their seats.
        Node& waiting = engine.sceneRoot().addChild("Waiting");
        waiting.size = {1000, 200};
        waiting.add<Text>().text = "Setting up the table...";
        startOfflineMatch(engine, seats, mode);
    });
#else
    (void)match;
    (void)seedGiven;
    return 0;
#endif
}
