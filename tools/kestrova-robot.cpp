// kestrova-robot: a scripted player on the headless engine. It runs the real
// scenes from "LoginSplash" on and uses them as a person would, tapping
// buttons by their node names and typing into the fields; it prints one JSON
// object per line on stdout and exits non-zero with a one-line reason on
// stderr when something does not go as a person would expect.
//
//   kestrova-robot [--signup EMAIL PASSWORD NICK | --email EMAIL --password PASSWORD | --guest]
//                  [--play none|offline|two|four|private-create|private-join:CODE|resume]
//                  [--mode classic|quick|master] [--bid N] [--members N] [--seed N]
//                  [--time-scale X] [--lobby-time-scale X] [--timeout S] [--leave-after S]
//                  [--rename NICK] [--spin] [--shop chat:N|emoji:N] [--chat PHRASE] [--emoji N]
//                  [--record FILE]
//
// With no sign-in option it starts as the game does: a stored sign-in goes
// straight to the menu. With one, a stored sign-in is left through the
// menu's switch-user button first. After the menu it plays one match if
// asked: through the menu, the table screen and the lobby, with seeded
// choices at its own seat; a private room's creator presses the lobby's
// start once --members members (itself included) are in. It prints
// {"event":"room","code":..} when its private room opens and, after the
// match, {"event":"result","places":[..],"left":[..],"hash":..,"prize":..,"dice":..,"coins":..}
// with the seats marked as gone, the prize the result window showed, its
// fair-dice line (online, once the server's seed is in, or after 5 s without
// it) and the balance the server reports back in the menu. --record FILE
// writes the match record (kestrova-replay checks it, the dice too). --leave-after S leaves the match S game seconds
// after it began ({"event":"left","coins":..}). Game time runs at real time
// times --time-scale while peers are involved (--lobby-time-scale until the
// match begins, so that players who start apart still meet before the
// wait for players ends); --timeout is in real seconds. --play resume opens
// no table: it waits at the menu for the game server to give back a match
// this account was playing when its device went (a robot killed and started
// again on the same KESTROVA_HOME), and plays it on. Whenever the server gives
// a match back, at the menu or in the match after a lost connection, a line
// {"event":"resumed","turn":..,"seat":..,"phase":..,"hash":..} says where it
// stands: the referee's turn count, the seat to play, its phase, the board hash.
// In a match, another seat's panel marked as reconnecting, or no longer, is a
// line {"event":"reconnecting","id":..,"on":true|false}, and one marked as
// gone {"event":"seat_left","id":..}. Before the match, in
// this order, as asked: --rename changes the nick name with the menu's pencil
// ({"event":"renamed","name":..}), --spin takes the fortune wheel's free turn
// ({"event":"spin","reward":..,"coins":..}), --shop buys a phrase or emoji
// pack ({"event":"bought","kind":..,"pack":..,"coins":..}). In an online match
// --chat sends a phrase and --emoji an emoji of the free pack from the chat
// window, two and four game seconds in ({"event":"chat_sent",..}), and every phrase or
// emoji another seat's bubble shows is a line
// ({"event":"chat_seen","from":id,"text":..} or {.."emoji":sprite}).
// Reads KESTROVA_API_URL, KESTROVA_SOCKET_URL and KESTROVA_HOME.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "account/Constant.h"
#include "app/CommandLine.h"
#include "app/HeadlessPlayer.h"
#include "app/OfflineMatch.h"
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "match/MatchRecord.h"
#include "match/PlayerAvatarController.h"
#include "menu/FortuneWheelManager.h"
#include "menu/InitMenuScript.h"
#include "online/SocketController.h"
#include "platform/Log.h"
#include "platform/Network.h"
#include "platform/Preferences.h"
#include "platform/headless/HeadlessEngine.h"
#include "platform/net/NetServices.h"
#include "rules/LudoGameController.h"
#include "session/EventContent.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

using namespace kestrova;

namespace {

constexpr const char* kUsage =
    "usage: kestrova-robot [--signup EMAIL PASSWORD NICK | --email EMAIL --password PASSWORD | --guest]"
    " [--play none|offline|two|four|private-create|private-join:CODE|resume] [--mode classic|quick|master] [--bid N]"
    " [--members N] [--seed N] [--time-scale X] [--lobby-time-scale X] [--timeout S] [--leave-after S]"
    " [--rename NICK] [--spin] [--shop chat:N|emoji:N] [--chat PHRASE] [--emoji N] [--record FILE]";
// What --help adds to the usage about a match given back.
constexpr const char* kResumeHelp =
    "  --play resume  opens no table: started again on the same KESTROVA_HOME after its process went\n"
    "                 mid-match, it waits at the menu for the game server to give that match back\n"
    "                 (within the server's RECONNECT_GRACE) and plays it on. Whenever a match is given\n"
    "                 back it prints {\"event\":\"resumed\",\"turn\":..,\"seat\":..,\"phase\":..,\"hash\":..};\n"
    "                 another seat marked as reconnecting or gone: {\"event\":\"reconnecting\",\"id\":..,\"on\":..},\n"
    "                 {\"event\":\"seat_left\",\"id\":..}";
// Game seconds a sign-in step may take; the virtual clock waits for answers from the network.
constexpr double kStepSeconds = 60;
// Game seconds an offline match may take, far beyond any real one.
constexpr double kOfflineSeconds = 50000;

struct Failed {
    std::string reason;
};

enum class SignIn { Stored, SignUp, Email, Guest };
enum class Play { None, Offline, Two, Four, PrivateCreate, PrivateJoin, Resume };

struct Options {
    SignIn signIn = SignIn::Stored;
    std::string email, password, nick;
    Play play = Play::None;
    std::string code;
    MyGameMode mode = MyGameMode::Classic;
    int bid = 500;
    int members = 2;
    std::uint64_t seed = 1;
    double timeScale = 1;
    double lobbyTimeScale = -1;  // the same as timeScale unless given
    double timeout = 600;
    double leaveAfter = -1;
    std::string rename;
    bool spin = false;
    std::string shopKind;  // "chat" or "emoji"; empty: no purchase
    int shopPack = -1;
    std::string chat;
    int emoji = -1;
    std::string record;
    bool help = false;
};

void emit(const nlohmann::ordered_json& line) {
    std::fputs((line.dump() + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// A user id as the lines give it: a number when it is one.
nlohmann::ordered_json idValue(const std::string& id) {
    long long number = 0;
    const char* end = id.data() + id.size();
    if (const auto [at, ec] = std::from_chars(id.data(), end, number); !id.empty() && ec == std::errc() && at == end)
        return number;
    return id;
}

class Robot {
public:
    Robot(std::shared_ptr<Preferences> prefs, const Options& options)
        : headless_(options.seed, std::move(prefs)), player_(options.seed), options_(options) {}

    void run() {
        registerScenes();
        engine().loadScene("LoginSplash");
        headless_.settle();
        emit({{"event", "scene"}, {"name", engine().sceneName()}});
        // A stored token the backend refuses (an expired session) brings the
        // e-mail sign-in dialog with the backend's reason.
        waitFor([this] { return menuStarted() || liveNode("LoginCanvas") || liveNode("IdLoginDialog"); },
                "the menu or the login screen");
        const bool refused = !menuStarted() && liveNode("IdLoginDialog");
        if (options_.signIn == SignIn::Stored) {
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
            signIn(options_);
        }
        settleMenu();
        reportMenu();
        if (!options_.rename.empty()) rename();
        if (options_.spin) spin();
        if (!options_.shopKind.empty()) buy();
        if (options_.play == Play::None) return;
        started_ = std::chrono::steady_clock::now();
        const double lobbyScale = options_.lobbyTimeScale > 0 ? options_.lobbyTimeScale : options_.timeScale;
        engine().timeScale = static_cast<float>(lobbyScale);
        if (options_.play != Play::Resume) openTable();
        playMatch();
    }

private:
    using Clock = std::chrono::steady_clock;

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

    // Game time at real time × the time scale: peers and the server live in
    // real time, so the clock may not jump to the next timer while waiting
    // for them. The robot's own seat plays whenever it may.
    // Offline nobody waits on anybody: the virtual clock jumps ahead.
    void paced(const std::function<bool()>& done, const std::string& what) {
        if (options_.play == Play::Offline) {
            const bool reached = headless_.runUntil(
                [&] {
                    if (done()) return true;
                    player_.act(headless_);
                    return false;
                },
                kOfflineSeconds);
            if (!reached) throw Failed{"waited in vain for " + what};
            return;
        }
        auto last = Clock::now();
        while (!done()) {
            const auto now = Clock::now();
            if (std::chrono::duration<double>(now - started_).count() > options_.timeout)
                throw Failed{"timed out (" + std::to_string(static_cast<int>(options_.timeout)) + " s) waiting for " +
                             what};
            watchConnection();
            failOnDialog();
            const double wake = engine().nextWake();
            const double scale = std::max(1e-3, static_cast<double>(engine().timeScale));
            const double realWait = std::min(wake / scale, 0.005);
            if (realWait > 0) engine().waitForPosted(realWait);
            const auto after = Clock::now();
            engine().frame(std::chrono::duration<double>(after - last).count());
            last = after;
            player_.act(headless_);
        }
    }

    // Each (re)connection and loss of the game server's connection is a line.
    void watchConnection() {
        const bool up = connected();
        if (up == wasConnected_) return;
        wasConnected_ = up;
        if (up) emit({{"event", "connected"}, {"count", ++connections_}});
        else emit({{"event", "connection_lost"}});
    }

    // The menu's dialogs for what went wrong with the game server. A lost
    // connection is closed as a person would and waited out (the client
    // connects again by itself); the others end the run.
    void failOnDialog() {
        if (Node* lost = liveNode("NoConnectionDialog"))
            if (Node* ok = lost->find("OkButton")) headless_.tap(*ok);
        for (const char* name : {"NoUserDialog", "NoRoomFoundDialog", "PlayingElsewhereDialog"})
            if (liveNode(name)) throw Failed{std::string("the menu shows ") + name + ": " + dialogText(name)};
    }

    std::string dialogText(const std::string& dialog) {
        Node* n = liveNode(dialog);
        Node* m = n ? n->find("Message") : nullptr;
        const Text* t = m ? m->get<Text>() : nullptr;
        return t ? t->text : "";
    }

    void tap(const std::string& name) {
        if (!headless_.tap(name)) throw Failed{"no tappable \"" + name + "\" on the screen"};
    }

    // Taps as soon as the node is there and may be tapped.
    void tapWhenReady(const std::string& name) {
        paced([&] { return headless_.tap(name); }, "\"" + name + "\" to tap");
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

    // The menu has started and its balance refresh has come back (or, waiting
    // for a match to be given back, that match has come first).
    void settleMenu() {
        waitFor(
            [this] {
                return (menuStarted() && engine().backgroundWork() == 0) ||
                       (options_.play == Play::Resume && match() && match()->started());
            },
            "the menu's balance");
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
        emit({{"event", "menu"}, {"user_id", idValue(gm.UserID)}, {"name", gm.nameMy}, {"coins", gm.coinsCount}});
    }

    // The menu's pencil, the new name, SAVE; done once the menu shows it.
    void rename() {
        tap("PlayerNameButton");
        waitFor([this] { return liveNode("InputNewName") != nullptr; }, "the change-name dialog");
        type("InputNewName", options_.rename);
        Node* dialog = liveNode("ChangeNameDialog");
        Node* save = dialog ? dialog->find("ConfirmButton") : nullptr;
        if (!save || !headless_.tap(*save)) throw Failed{"no SAVE in the change-name dialog"};
        waitFor([this] { return GameManager::Instance().nameMy == options_.rename && !liveNode("ChangeNameDialog"); },
                "the new name in the menu");
        emit({{"event", "renamed"}, {"name", GameManager::Instance().nameMy}});
    }

    // The wheel's free turn: the server draws, the wheel spins, the balance follows.
    void spin() {
        tap("WheelButton");
        waitFor([this] { return liveNode("FreeTurnButton") && liveNode("FreeTurnButton")->get<Button>()->interactable; },
                "the fortune wheel's free turn");
        const std::int64_t before = GameManager::Instance().coinsCount;
        tap("FreeTurnButton");
        const auto* wheel = engine().find("FortuneWheelWindow")->get<FortuneWheelManager>();
        waitFor([wheel] { return wheel->spinning(); }, "the wheel to turn");
        waitFor([wheel] { return !wheel->spinning(); }, "the wheel to stop");
        headless_.advance(1.5);  // the counter and the delta text
        const std::int64_t coins = GameManager::Instance().coinsCount;
        emit({{"event", "spin"}, {"reward", coins - before}, {"coins", coins}});
        closeWindow("FortuneWheelWindow");
    }

    // A pack bought in the shop: its tab, its BUY, then "Owned".
    void buy() {
        tap("ShopButton");
        tap(options_.shopKind == "chat" ? "PhrasesTab" : "EmojiTab");
        const std::string item = (options_.shopKind == "chat" ? "ChatPack_" : "EmojiPack_") + std::to_string(options_.shopPack);
        Node* pack = liveNode(item);
        if (!pack) throw Failed{"no " + item + " in the shop"};
        Node* button = pack->find("BuyButton");
        waitFor([&] { return headless_.tap(*button); }, "the BUY of " + item);
        const Text* label = button->find("Label")->get<Text>();
        waitFor([&] { return label->text == "Owned" || liveNode("ShopMessage") || liveNode("NotEnoughCoinsDialog"); },
                "the purchase of " + item);
        if (label->text != "Owned")
            throw Failed{"the purchase was refused: " +
                         (liveNode("ShopMessage") ? shownText("ShopMessage") : dialogText("NotEnoughCoinsDialog"))};
        emit({{"event", "bought"},
              {"kind", options_.shopKind},
              {"pack", options_.shopPack},
              {"coins", GameManager::Instance().coinsCount}});
        closeWindow("ShopWindow");
    }

    void closeWindow(const std::string& window) {
        Node* w = liveNode(window);
        Node* close = w ? w->find("CloseButton") : nullptr;
        if (!close || !headless_.tap(*close)) throw Failed{"no way to close " + window};
        waitFor([&] { return !liveNode(window); }, window + " to close");
    }

    // The chat button, then the phrase (by its text), paging to it as a person would.
    void sendPhrase() {
        tapWhenReady("ChatButton");
        Node* found = nullptr;
        for (int i = 0; !found; ++i) {
            Node* b = engine().find("Phrase_" + std::to_string(i));
            if (!b) break;
            const Node* label = b->find("Label");
            if (label && label->get<Text>() && label->get<Text>()->text == options_.chat) found = b;
        }
        Node* pager = liveNode("PhrasePager");
        Node* next = pager ? pager->find("Next") : nullptr;
        for (int page = 0; found && next && !found->activeInHierarchy() && page < 10; ++page) headless_.tap(*next);
        headless_.settle();
        if (!found || !headless_.tap(*found)) throw Failed{"the chat window offers no \"" + options_.chat + "\""};
        emit({{"event", "chat_sent"}, {"text", options_.chat}});
    }

    void sendEmoji() {
        tapWhenReady("ChatButton");
        tapWhenReady("Emoji_" + std::to_string(options_.emoji));
        emit({{"event", "chat_sent"}, {"emoji", options_.emoji}});
    }

    // Another seat's panel marked as reconnecting (or no longer), or as gone, is a line.
    void watchPanels() {
        GameGUIController* gui = match();
        if (!gui || !gui->started()) return;
        for (const auto& seat : gui->playerObjects) {
            const auto& panel = seat->AvatarObject;
            if (seat->id == GameManager::Instance().UserID || seat->isBot || !panel) continue;
            const bool reconnecting = panel->reconnecting();
            const bool gone = panel->leftRoomObject && panel->leftRoomObject->active();
            PanelMarks& last = panels_[seat->id];
            if (reconnecting != last.reconnecting)
                emit({{"event", "reconnecting"}, {"id", idValue(seat->id)}, {"on", reconnecting}});
            if (gone && !last.gone) emit({{"event", "seat_left"}, {"id", idValue(seat->id)}});
            last = {reconnecting, gone};
        }
    }

    // Another seat's bubble given something new is a line. Its texts are read
    // even when hidden: a phrase and an emoji arriving in one frame leave the
    // phrase behind the emoji.
    void watchBubbles() {
        GameGUIController* gui = match();
        if (!gui) return;
        for (const auto& seat : gui->playerObjects) {
            if (seat->id == GameManager::Instance().UserID) continue;
            const Node* t = seat->ChatBubbleText.get();
            const Node* i = seat->ChatbubbleImage.get();
            const std::string text = t && t->get<Text>() ? t->get<Text>()->text : "";
            const std::string sprite = i && i->get<Image>() ? i->get<Image>()->sprite : "";
            auto [at, first] = bubbles_.try_emplace(seat->id, Bubble{text, sprite});
            Bubble& last = at->second;
            if (first) continue;  // what the scene was built with
            if (text != last.text && !text.empty())
                emit({{"event", "chat_seen"}, {"from", idValue(seat->id)}, {"text", text}});
            if (sprite != last.sprite && !sprite.empty())
                emit({{"event", "chat_seen"}, {"from", idValue(seat->id)}, {"emoji", sprite}});
            last = {text, sprite};
        }
    }

    bool connected() {
        const auto& client = SocketController::socketController;
        return client && client->isScoketConnected;
    }

    // The table screen as a person uses it: the mode's toggle, the bid
    // stepped up to the one asked for, then the start of the chosen table.
    void chooseModeAndBid() {
        static const char* const kModeToggles[] = {"ClassicToggle", "MasterToggle", "QuickToggle"};
        tapWhenReady(kModeToggles[static_cast<int>(options_.mode)]);
        const auto& bids = StaticStrings::bidValues;
        const auto at = std::find(bids.begin(), bids.end(), options_.bid);
        if (at == bids.end()) throw Failed{"--bid " + std::to_string(options_.bid) + " is not a bid of the table screen"};
        for (auto steps = at - bids.begin(); steps > 0; --steps) tapWhenReady("PlusButton");
        const auto& gm = GameManager::Instance();
        if (gm.payoutCoins != options_.bid || gm.mode != options_.mode)
            throw Failed{"the table screen did not take the bid and mode"};
    }

    void openTable() {
        // The connection first: a person taps once the menu is there, and the
        // client is up within moments.
        if (options_.play != Play::Offline) paced([this] { return connected(); }, "the game server's connection");
        switch (options_.play) {
            case Play::Offline:
                tapWhenReady("PlayOfflineButton");
                tapWhenReady(options_.members >= 4 ? "Table_4" : "Table_2");
                break;
            case Play::Two:
            case Play::Four:
                tapWhenReady(options_.play == Play::Two ? "TwoPlayerMenuButton" : "FourPlayerMenuButton");
                chooseModeAndBid();
                tapWhenReady("PlayOnlineButton");
                emit({{"event", "searching"}});
                break;
            case Play::PrivateCreate: {
                tapWhenReady("PrivateRoomMenuButton");
                chooseModeAndBid();
                tapWhenReady("CreateRoomButton");
                std::string code;
                paced(
                    [&] {
                        Node* n = liveNode("RoomIDText");
                        const Text* t = n ? n->get<Text>() : nullptr;
                        if (!t || t->text.empty() || t->text == "Fetching...") return false;
                        code = t->text;
                        return true;
                    },
                    "the room code");
                emit({{"event", "room"}, {"code", code}});
                paced([this] { return GameManager::Instance().currentPlayersCount >= options_.members; },
                      std::to_string(options_.members) + " members in the room");
                tapWhenReady("StartPrivateButton");
                break;
            }
            case Play::PrivateJoin:
                tapWhenReady("PrivateRoomMenuButton");
                paced([this] { return liveNode("RoomCodeInput") != nullptr; }, "the room-code field");
                type("RoomCodeInput", options_.code);
                tapWhenReady("JoinRoomButton");
                break;
            case Play::None:
            case Play::Resume:
                break;
        }
    }

    GameGUIController* match() {
        auto& gm = GameManager::Instance();
        return engine().sceneName() == "GameScene" ? gm.gameGUIController.get() : nullptr;
    }

    // A match the server gave back (since the last one reported) is a line.
    void watchResumed() {
        GameGUIController* gui = match();
        const int given = GameManager::Instance().resumedMatches;
        if (!gui || !gui->started() || !gui->resumed || given == resumesReported_) return;
        resumesReported_ = given;
        const auto& referee = GameManager::Instance().ludoGameController->referee;
        emit({{"event", "resumed"},
              {"turn", referee.turnNumber()},
              {"seat", referee.currentSeat()},
              {"phase", rules::toString(referee.phase())},
              {"hash", rules::hashText(referee.hash())}});
    }

    void playMatch() {
        paced([this] { return match() && match()->started(); },
              options_.play == Play::Resume ? "the server to give a match back" : "the match to start");
        engine().timeScale = static_cast<float>(options_.timeScale);
        watchResumed();
        emit({{"event", "match"}, {"seats", static_cast<int>(match()->playerObjects.size())}});
        const double begun = engine().time();
        // The phrase two game seconds in, the emoji two later: a bubble shows one at a time.
        bool phraseSent = options_.chat.empty(), emojiSent = options_.emoji < 0;
        paced(
            [&] {
                GameGUIController* gui = match();
                if (!gui) throw Failed{"the match scene went before the match ended"};
                watchResumed();
                watchPanels();
                watchBubbles();
                if (!phraseSent && engine().time() - begun >= 2) {
                    phraseSent = true;
                    sendPhrase();
                }
                if (!emojiSent && engine().time() - begun >= 4) {
                    emojiSent = true;
                    sendEmoji();
                }
                if (options_.leaveAfter >= 0 && engine().time() - begun >= options_.leaveAfter) return true;
                return gui->FinishWindowActive;
            },
            "the end of the match");
        if (!match()->FinishWindowActive) return leaveMatch();
        reportResult();
    }

    void leaveMatch() {
        tapWhenReady("LeaveMatchButton");
        tapWhenReady("LeaveYesButton");
        paced([this] { return menuStarted() && engine().backgroundWork() == 0; }, "the menu after leaving");
        emit({{"event", "left"}, {"coins", GameManager::Instance().coinsCount}});
    }

    void reportResult() {
        GameGUIController& gui = *match();
        const auto& gm = GameManager::Instance();
        const auto& referee = gm.ludoGameController->referee;
        nlohmann::ordered_json places = nlohmann::ordered_json::array();
        // The seats whose panel shows the left-the-match marker.
        nlohmann::ordered_json left = nlohmann::ordered_json::array();
        for (const auto& seat : gui.playerObjects) {
            const auto& panel = seat->AvatarObject;
            if (panel && panel->leftRoomObject && panel->leftRoomObject->activeInHierarchy())
                left.push_back(idValue(seat->id));
        }
        int myPlace = 0;
        for (int seat : referee.finishingOrder()) {
            const auto& id = gui.playerObjects[static_cast<std::size_t>(seat)]->id;
            places.push_back(idValue(id));
            if (seat == gui.myIndex) myPlace = static_cast<int>(places.size());
        }
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(referee.hash()));
        // The prize the result window shows the local player (none beyond second place).
        long long prize = 0;
        if (auto& window = gui.GameFinishWindow; window && myPlace >= 1 && myPlace <= 2) {
            const auto i = static_cast<std::size_t>(myPlace - 1);
            const auto& object = window->PrizeMainObjects[i];
            const auto& text = window->prizeText[i];
            if (object && object->activeInHierarchy() && text) parseWhole(text->text, prize);
        }
        const std::string hashText = hash;
        const std::string dice = fairDiceLine();
        // The result window's way out.
        tapWhenReady("LeaveButton");
        paced([this] { return menuStarted() && engine().backgroundWork() == 0; }, "the menu after the match");
        emit({{"event", "result"},
              {"places", places},
              {"left", left},
              {"hash", hashText},
              {"prize", prize},
              {"dice", dice},
              {"coins", GameManager::Instance().coinsCount}});
    }

    // The result window's fair-dice line once the server's seed has come (it
    // follows the last person's place at once), or as it stands after 5 s of
    // real time; empty offline.
    std::string fairDiceLine() {
        const auto shown = [this] {
            Node* n = liveNode("FairDice");
            const Text* t = n ? n->get<Text>() : nullptr;
            return t ? t->text : std::string();
        };
        const auto until = Clock::now() + std::chrono::seconds(5);
        paced([&] { return shown().find("waiting") == std::string::npos || Clock::now() > until; },
              "the server's dice seed");
        return shown();
    }

    HeadlessEngine headless_;
    HeadlessPlayer player_;
    Options options_;
    Clock::time_point started_ = Clock::now();
    bool wasConnected_ = false;
    int connections_ = 0;
    int resumesReported_ = 0;
    struct Bubble {
        std::string text, sprite;
    };
    std::map<std::string, Bubble> bubbles_;  // what each seat's bubble last held
    struct PanelMarks {
        bool reconnecting = false, gone = false;
    };
    std::map<std::string, PanelMarks> panels_;  // what each other person's panel last showed
};

template <class T>
bool number(const char* text, T& out) {
    return parseWhole(text, out);
}

bool parse(int argc, char** argv, Options& o, std::string& why) {
    bool chosen = false;
    auto choose = [&](SignIn s) {
        if (chosen) why = "choose one of --signup, --email and --guest";
        chosen = true;
        o.signIn = s;
        return why.empty();
    };
    auto bad = [&](const std::string& option, const char* value) {
        why = "bad value for " + option + ": \"" + value + "\"";
        return false;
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
            const std::string play = argv[++i];
            static const std::string kJoin = "private-join:";
            if (play == "none") o.play = Play::None;
            else if (play == "offline") o.play = Play::Offline;
            else if (play == "two") o.play = Play::Two;
            else if (play == "four") o.play = Play::Four;
            else if (play == "private-create") o.play = Play::PrivateCreate;
            else if (play == "resume") o.play = Play::Resume;
            else if (play.rfind(kJoin, 0) == 0 && play.size() > kJoin.size()) {
                o.play = Play::PrivateJoin;
                o.code = play.substr(kJoin.size());
            } else return bad(arg, argv[i]);
        } else if (arg == "--rename" && left >= 1) {
            o.rename = argv[++i];
            if (o.rename.empty()) return bad(arg, argv[i]);
        } else if (arg == "--spin") {
            o.spin = true;
        } else if (arg == "--shop" && left >= 1) {
            const std::string item = argv[++i];
            const auto colon = item.find(':');
            o.shopKind = item.substr(0, colon);
            if (colon == std::string::npos || (o.shopKind != "chat" && o.shopKind != "emoji") ||
                !number(item.c_str() + colon + 1, o.shopPack))
                return bad(arg, argv[i]);
            if (o.shopKind == "chat" ? o.shopPack < 0 || o.shopPack > 5 : o.shopPack < 1 || o.shopPack > 5)
                return bad(arg, argv[i]);
        } else if (arg == "--chat" && left >= 1) {
            o.chat = argv[++i];
            if (o.chat.empty()) return bad(arg, argv[i]);
        } else if (arg == "--emoji" && left >= 1) {
            if (!number(argv[++i], o.emoji) || o.emoji < 0 || o.emoji > 11) return bad(arg, argv[i]);
        } else if (arg == "--mode" && left >= 1) {
            const std::string mode = argv[++i];
            if (mode == "classic") o.mode = MyGameMode::Classic;
            else if (mode == "quick") o.mode = MyGameMode::Quick;
            else if (mode == "master") o.mode = MyGameMode::Master;
            else return bad(arg, argv[i]);
        } else if (arg == "--bid" && left >= 1) {
            if (!number(argv[++i], o.bid)) return bad(arg, argv[i]);
        } else if (arg == "--members" && left >= 1) {
            if (!number(argv[++i], o.members) || o.members < 2 || o.members > 4) return bad(arg, argv[i]);
        } else if (arg == "--record" && left >= 1) {
            o.record = argv[++i];
        } else if (arg == "--seed" && left >= 1) {
            if (!number(argv[++i], o.seed)) return bad(arg, argv[i]);
        } else if ((arg == "--time-scale" || arg == "--lobby-time-scale" || arg == "--timeout" ||
                    arg == "--leave-after") &&
                   left >= 1) {
            float value = 0;
            if (!readReal(argv[++i], value) || value <= 0) return bad(arg, argv[i]);
            if (arg == "--time-scale") o.timeScale = value;
            else if (arg == "--lobby-time-scale") o.lobbyTimeScale = value;
            else if (arg == "--timeout") o.timeout = value;
            else o.leaveAfter = value;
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
        std::printf("%s\n%s\n", kUsage, kResumeHelp);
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
    std::ofstream record;
    if (!options.record.empty()) {
        record.open(options.record);
        if (!record) {
            std::fprintf(stderr, "kestrova-robot: cannot write %s\n", options.record.c_str());
            return 2;
        }
        GameManager::Instance().matchObserver = std::make_shared<MatchRecord>(record);
    }
    try {
        auto prefs = std::make_shared<Preferences>(home);
        if (!prefs->unwritable().empty())
            std::fprintf(stderr, "kestrova-robot: preferences cannot be saved (%s): nothing of this run is kept\n",
                         prefs->unwritable().c_str());
        Robot robot(prefs, options);
        robot.run();
    } catch (const Failed& f) {
        std::fprintf(stderr, "kestrova-robot: %s\n", f.reason.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrova-robot: %s\n", e.what());
        return 1;
    }
    return 0;
}
