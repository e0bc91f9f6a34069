// kestrova-robot: a scripted player on the headless engine. It runs the real
// scenes from "LoginSplash" on and uses them as a person would, tapping
// buttons by their node names and typing into the fields; it prints one JSON
// object per line on stdout and exits non-zero with a one-line reason on
// stderr when something does not go as a person would expect.
//
//   kestrova-robot [--signup EMAIL PASSWORD NICK | --email EMAIL --password PASSWORD | --guest] [--play none]
//
// With no sign-in option it starts as the game does: a stored sign-in goes
// straight to the menu. With one, a stored sign-in is left through the
// menu's switch-user button first. Reads KESTROVA_API_URL,
// KESTROVA_SOCKET_URL and KESTROVA_HOME.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "account/Constant.h"
#include "app/OfflineMatch.h"
#include "menu/InitMenuScript.h"
#include "platform/Log.h"
#include "platform/Network.h"
#include "platform/Preferences.h"
#include "platform/headless/HeadlessEngine.h"
#include "platform/net/NetServices.h"
#include "session/GameManager.h"

using namespace kestrova;

namespace {

constexpr const char* kUsage =
    "usage: kestrova-robot [--signup EMAIL PASSWORD NICK | --email EMAIL --password PASSWORD | --guest]"
    " [--play none]";
// Game seconds a step may take; the virtual clock waits for answers from the network.
constexpr double kStepSeconds = 60;

struct Failed {
    std::string reason;
};

enum class SignIn { Stored, SignUp, Email, Guest };

struct Options {
    SignIn signIn = SignIn::Stored;
    std::string email, password, nick;
    bool help = false;
};

void emit(const nlohmann::ordered_json& line) {
    std::fputs((line.dump() + "\n").c_str(), stdout);
    std::fflush(stdout);
}

class Robot {
public:
    explicit Robot(std::shared_ptr<Preferences> prefs) : headless_(1, std::move(prefs)) {}

    void run(const Options& options) {
        registerScenes();
        engine().loadScene("LoginSplash");
        headless_.settle();
        emit({{"event", "scene"}, {"name", engine().sceneName()}});
        // A stored token the backend refuses (an expired session) brings the
        // e-mail sign-in dialog with the backend's reason.
        waitFor([this] { return menuStarted() || liveNode("LoginCanvas") || liveNode("IdLoginDialog"); },
                "the menu or the login screen");
        const bool refused = !menuStarted() && liveNode("IdLoginDialog");
        if (options.signIn == SignIn::Stored) {
            if (refused) throw Failed{"the stored sign-in was refused: " + shownText("LoginInvalidEmailorPassword")};
            if (!menuStarted()) throw Failed{"no stored sign-in reached the menu: " + shownText("LoginMessage")};
        } else {
            if (refused) {
                // The sign-in asked for replaces the refused token.
                emit({{"event", "session_refused"}, {"reason", shownText("LoginInvalidEmailorPassword")}});
                tap("LoginCloseButton");
            } else if (menuStarted()) {
                // Someone is signed in: leave that account as a person would.
                tap("SwitchUserButton");
                waitFor([this] { return liveNode("ConfirmYesButton"); }, "the question before switching user");
                tap("ConfirmYesButton");
                waitFor([this] { return liveNode("LoginCanvas"); }, "the login canvas after switching user");
            }
            emit({{"event", "login_canvas"}});
            signIn(options);
        }
        reportMenu();
    }

private:
    Engine& engine() { return headless_.engine(); }

    Node* liveNode(const std::string& name) {
        Node* n = engine().find(name);
        return n && n->activeInHierarchy() ? n : nullptr;
    }

    std::string shownText(const std::string& name) {
        Node* n = liveNode(name);
        const Text* t = n ? n->get<Text>() : nullptr;
        return t && !t->text.empty() ? t->text : "(no reason shown)";
    }

    bool menuStarted() {
        auto& gm = GameManager::Instance();
        return engine().sceneName() == "MenuScene" && gm.initMenuScript && gm.initMenuScript->started();
    }

    void waitFor(const std::function<bool()>& done, const std::string& what) {
        if (!headless_.runUntil(done, kStepSeconds)) throw Failed{"waited in vain for " + what};
    }

    void tap(const std::string& name) {
        if (!headless_.tap(name)) throw Failed{"no tappable \"" + name + "\" on the screen"};
    }

    void type(const std::string& name, const std::string& text) {
        Node* n = liveNode(name);
        InputField* field = n ? n->get<InputField>() : nullptr;
        if (!field) throw Failed{"no field \"" + name + "\" on the screen"};
        field->setText(text);
    }

    // Runs until the menu has started, or a shown error text says why not.
    void awaitMenu(const std::vector<std::string>& errorTexts) {
        std::string refused;
        waitFor(
            [&] {
                if (menuStarted()) return true;
                for (const auto& name : errorTexts)
                    if (liveNode(name)) {
                        refused = shownText(name);
                        return true;
                    }
                return false;
            },
            "the menu");
        if (!refused.empty()) throw Failed{"refused: " + refused};
    }

    void signIn(const Options& o) {
        switch (o.signIn) {
            case SignIn::SignUp:
                tap("IDLoginButton");
                tap("ShowRegisterButton");
                type("RegisterEmail", o.email);
                type("RegisterPassword", o.password);
                type("RegisterNickname", o.nick);
                tap("SignUpButton");
                awaitMenu({"RegisterInvalidInput"});
                break;
            case SignIn::Email:
                tap("IDLoginButton");
                type("LoginEmail", o.email);
                type("LoginPassword", o.password);
                tap("LoginButton");
                awaitMenu({"LoginInvalidEmailorPassword"});
                break;
            case SignIn::Guest:
                tap("GuestLoginButton");
                awaitMenu({"LoginMessage"});
                break;
            case SignIn::Stored:
                break;
        }
    }

    void reportMenu() {
        const auto& gm = GameManager::Instance();
        nlohmann::ordered_json id = gm.UserID;
        long long number = 0;
        const char* end = gm.UserID.data() + gm.UserID.size();
        if (const auto [at, ec] = std::from_chars(gm.UserID.data(), end, number); ec == std::errc() && at == end)
            id = number;
        emit({{"event", "menu"}, {"user_id", id}, {"name", gm.nameMy}, {"coins", gm.coinsCount}});
    }

    HeadlessEngine headless_;
};

bool parse(int argc, char** argv, Options& o, std::string& why) {
    bool chosen = false;
    auto choose = [&](SignIn s) {
        if (chosen) why = "choose one of --signup, --email and --guest";
        chosen = true;
        o.signIn = s;
        return why.empty();
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const int left = argc - 1 - i;
        if (arg == "--signup" && left >= 3) {
            if (!choose(SignIn::SignUp)) return false;
            o.email = argv[++i];
            o.password = argv[++i];
            o.nick = argv[++i];
        } else if (arg == "--email" && left >= 1) {
            if (!choose(SignIn::Email)) return false;
            o.email = argv[++i];
        } else if (arg == "--password" && left >= 1) {
            o.password = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
            return true;
        } else if (arg == "--guest") {
            if (!choose(SignIn::Guest)) return false;
        } else if (arg == "--play" && left >= 1) {
            if (std::string(argv[++i]) != "none") {
                why = "--play takes only \"none\" in this version";
                return false;
            }
        } else {
            why = "not understood: " + arg;
            return false;
        }
    }
    if (o.signIn == SignIn::Email && o.password.empty()) why = "--email needs --password";
    if (o.signIn != SignIn::Email && !o.password.empty() && o.signIn != SignIn::SignUp)
        why = "--password goes with --email";
    return why.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string why;
    if (!parse(argc, argv, options, why)) {
        std::fprintf(stderr, "kestrova-robot: %s (%s)\n", why.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::printf("%s\n", kUsage);
        return 0;
    }
    if (const auto bad = Constant::load()) {
        std::fprintf(stderr, "kestrova-robot: %s\n", bad->c_str());
        return 2;
    }
    const std::string home = Preferences::defaultFolder();
    if (const auto bad = Preferences::prepareFolder(home)) {
        std::fprintf(stderr, "kestrova-robot: %s\n", bad->c_str());
        return 2;
    }
    useNetwork(&net::addNetServices);
    // The robot's own lines are its output; the game's diagnostics go to the log file.
    Log::setStderr(false);
    Log::setFile((std::filesystem::path(home) / "kestrova-robot.log").string());
    try {
        auto prefs = std::make_shared<Preferences>(home);
        if (!prefs->unwritable().empty())
            std::fprintf(stderr, "kestrova-robot: preferences cannot be saved (%s): nothing of this run is kept\n",
                         prefs->unwritable().c_str());
        Robot robot(prefs);
        robot.run(options);
    } catch (const Failed& f) {
        std::fprintf(stderr, "kestrova-robot: %s\n", f.reason.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrova-robot: %s\n", e.what());
        return 1;
    }
    return 0;
}
