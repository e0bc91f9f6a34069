#include "match/GameGUIController.h"

#include <algorithm>

#include "account/StaticGameVariablesController.h"
#include "match/GameFinishWindowController.h"
#include "match/PlayerAvatarController.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPawnController.h"
#include "session/EventContent.h"
#include "session/GameManager.h"

namespace kestrova {

namespace {

// Ids compare by UTF-16 code units, as every client of a match sorts them.
std::u16string utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) cp = c & (0x3F >> extra);
        ++i;
        for (; extra > 0 && i < s.size(); --extra, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

}  // namespace

void GameGUIController::awake() { GameManager::Instance().gameGUIController = this; }

void GameGUIController::onDestroy() { engine().device().keepScreenAwake(false); }

void GameGUIController::start() {
    auto& gm = GameManager::Instance();
    engine().device().keepScreenAwake(true);  // nobody wants the screen to go dark mid-match
    paintColours();
    currentPlayerIndex = 0;
    if (auto* statics = StaticGameVariablesController::find()) emojiSprites = statics->emoji;
    buildSeats();
    placeSeats();

    gm.playerObjects = playerObjects;
    if (gm.resume) {
        const MatchResume resume = std::move(*gm.resume);
        gm.resume.reset();
        resumeMatch(resume);
        return;
    }
    std::vector<bool> bots;
    for (const auto& seat : playerObjects) bots.push_back(seat->isBot);
    if (auto& observer = gm.matchObserver) {
        observer->matchStarted(gm.mode, gm.ludoGameController->board, bots);
        if (!gm.botDiceValues.empty()) observer->botTableRead(gm.botDiceValues, gm.botDelays);
        if (!gm.diceCommitment.empty()) observer->diceCommitted(gm.diceCommitment);
    }
    gm.ludoGameController->startReferee(bots);
    const int first = gm.firstPlayerInGame;
    currentPlayerIndex = first >= 0 && first < static_cast<int>(playerObjects.size()) ? first : 0;
    gm.currentPlayer = playerObjects.empty() ? nullptr : playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
    if (gm.currentPlayer) SetTurn();

    CheckPlayersIfShouldFinishGame();
    computePrizes();

    const bool locks = gm.mode == MyGameMode::Master || gm.mode == MyGameMode::Quick;
    for (const auto& seat : playerObjects)
        if (seat->homeLockObjects) seat->homeLockObjects->setActive(locks);
    gm.needToKillOpponentToEnterHome = locks;
}

void GameGUIController::paintColours() {
    colourTurn = engine().random().range(0, 4);
    const std::array<const std::string*, 4> pawnSprites{&colorYellow, &colorGreen, &colorRed, &colorBlue};
    const std::array<Color, 4> tints{colorYellowD, colorGreenD, colorRedD, colorBlueD};
    if (ludoBoard) ludoBoard->rotation = -90.0f * static_cast<float>(colourTurn);
    for (int slot = 0; slot < 4; ++slot) {
        const auto colour = static_cast<std::size_t>(((slot - colourTurn) % 4 + 4) % 4);
        const auto s = static_cast<std::size_t>(slot);
        if (diceBackgrounds[s]) diceBackgrounds[s]->color = tints[colour];
        const std::string& single = *pawnSprites[colour];
        const std::string joint = single + "_multiple";
        for (Image* picture : playersPawnsColors[s])
            if (picture) picture->sprite = single;
        for (Image* picture : playersPawnsMultiple[s])
            if (picture) picture->sprite = joint;
    }
}

void GameGUIController::buildSeats() {
    auto& gm = GameManager::Instance();
    myId = gm.UserID;
    PlayersIDs = {gm.UserID};
    for (const auto& id : gm.opponentsIDs)
        if (!id.empty()) PlayersIDs.push_back(id);
    // The session's own lists take the local player in front.
    gm.opponentsAvatars.insert(gm.opponentsAvatars.begin(), gm.avatarMy);
    gm.opponentsNames.insert(gm.opponentsNames.begin(), gm.nameMy);
    avatars = gm.opponentsAvatars;
    names = gm.opponentsNames;
    playerObjects.clear();
    for (std::size_t i = 0; i < PlayersIDs.size(); ++i)
        playerObjects.push_back(std::make_shared<PlayerObject>(i < names.size() ? names[i] : std::string(), PlayersIDs[i],
                                                               i < avatars.size() ? avatars[i] : std::string()));
    // Bubble sort: equal ids (every bot is "_BOT") keep their order on every client.
    const std::size_t n = playerObjects.size();
    std::vector<std::u16string> keys;  // each id converted once, moved with its seat
    keys.reserve(n);
    for (const auto& seat : playerObjects) keys.push_back(utf16(seat->id));
    for (std::size_t pass = 0; pass < n; ++pass)
        for (std::size_t j = 0; j + 1 < n; ++j)
            if (keys[j] > keys[j + 1]) {
                std::swap(keys[j], keys[j + 1]);
                std::swap(playerObjects[j], playerObjects[j + 1]);
            }
}

void GameGUIController::placeSeats() {
    auto& gm = GameManager::Instance();
    const int n = static_cast<int>(playerObjects.size());
    ActivePlayersInRoom = n;

    myIndex = 0;
    for (int i = 0; i < n; ++i)
        if (playerObjects[static_cast<std::size_t>(i)]->id == gm.UserID) {
            myIndex = i;
            break;
        }
    gm.myPlayerIndex = myIndex;

    // Every device puts seat i on the same yard of the ring and only turns the
    // ring so that its own seat is on slot 0: the distances between starting
    // squares, and so every capture, are the same everywhere.
    const std::array<int, 4> ring = rules::ringSlots(n, SecondPlayerOnDiagonal);
    auto slotOf = [&](int seatIndex) {
        return (ring[static_cast<std::size_t>(seatIndex)] - ring[static_cast<std::size_t>(myIndex)] + 4) % 4;
    };
    std::array<bool, 4> used{};
    for (int i = 0; i < n; ++i) used[static_cast<std::size_t>(slotOf(i))] = true;
    for (std::size_t s = 0; s < 4; ++s) {
        if (used[s]) continue;
        if (Players[s]) Players[s]->node().setActive(false);
        for (auto& p : PlayersPawns[s])
            if (p) p->node().setActive(false);
    }

    auto& rulesController = *gm.ludoGameController;
    rulesController.board = BoardState();
    ActivePlayers.clear();
    for (int k = 0; k < n; ++k) {
        const int seatIndex = (myIndex + k) % n;
        PlayerObject& seat = *playerObjects[static_cast<std::size_t>(seatIndex)];
        const int slot = slotOf(seatIndex);
        const auto s = static_cast<std::size_t>(slot);
        seat.timer = PlayersTimers[s];
        seat.ChatBubble = PlayersChatBubbles[s];
        seat.ChatBubbleText = PlayersChatBubblesText[s];
        seat.ChatbubbleImage = PlayersChatBubblesImage[s];
        seat.dice = PlayersDices[s];
        seat.homeLockObjects = HomeLockObjects[s];
        rulesController.seatOnSlot(seatIndex, slot, PlayersPawns[s]);
        for (std::size_t i = 0; i < 4; ++i) {
            seat.pawns[i] = PlayersPawns[s][i];
            if (seat.pawns[i]) seat.pawns[i]->setPlayerIndex(seatIndex);
        }
        if (slot != 0 && PlayersAvatarsButton[s])
            if (auto* button = PlayersAvatarsButton[s]->get<Button>()) {
                button->onClick.clear();
                // The seat's index, not a copy of its id: the seats stay as placed for the match.
                button->onClick.add([this, seatIndex] { ButtonClick(playerObjects[static_cast<std::size_t>(seatIndex)]->id); });
            }
        // The panels in use, in the order the seats are placed.
        ActivePlayers.push_back(Players[s]);
        if (Players[s]) {
            seat.AvatarObject = Players[s];
            auto& avatarPanel = *seat.AvatarObject;
            if (avatarPanel.Name) avatarPanel.Name->text = seat.name;
            if (avatarPanel.Avatar && !seat.avatar.empty()) avatarPanel.Avatar->sprite = seat.avatar;
        }
    }
}

void GameGUIController::computePrizes() {
    const int b = GameManager::Instance().payoutCoins;
    switch (ActivePlayersInRoom) {
        case 2: firstPlacePrize = 2 * b, secondPlacePrize = 0; break;
        case 3: firstPlacePrize = 2 * b, secondPlacePrize = b; break;
        case 4: firstPlacePrize = 3 * b, secondPlacePrize = b; break;
        default: firstPlacePrize = b, secondPlacePrize = 0; break;
    }
    if (firstPrizeText) firstPrizeText->text = std::to_string(firstPlacePrize);
    if (secondPrizeText) secondPrizeText->text = std::to_string(secondPlacePrize);
    if (secondPlacePrize == 0 && SecondPrizeObject) {
        SecondPrizeObject->setActive(false);
        // The single prize stands where the second one would be.
        if (firstPrizeObject) firstPrizeObject->position = SecondPrizeObject->position;
    }
}

PlayerAvatarController* GameGUIController::panel(int seat) const {
    if (seat < 0 || seat >= static_cast<int>(playerObjects.size())) return nullptr;
    return playerObjects[static_cast<std::size_t>(seat)]->AvatarObject.get();
}

// ---- Turns ----

void GameGUIController::SetTurn() {
    auto& gm = GameManager::Instance();
    const std::shared_ptr<PlayerObject>& current = playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
    // Every die shadowed but the current seat's.
    for (const auto& other : playerObjects)
        if (GameDiceController* die = other->dice.get()) {
            if (other == current)
                die->DisableDiceShadow();
            else
                die->EnableDiceShadow();
        }
    // A pass has set it already; a copy would only count the pointer up and down.
    if (gm.currentPlayer != current) gm.currentPlayer = current;
    if (auto& observer = gm.matchObserver) observer->turnGiven(currentPlayerIndex);
    PlayerObject& seat = *current;
    GameDiceController* die = seat.dice.get();
    if (seat.id == myId) {
        if (die) die->setTappable(true);
        SetMyTurn();
    } else if (seat.isBot) {
        BotTurn();
    } else {
        if (die) die->setTappable(false);
        SetOpponentTurn();
    }
}

void GameGUIController::SetMyTurn() {
    auto& gm = GameManager::Instance();
    gm.isMyTurn = true;
    if (gm.miniGame) gm.miniGame->setMyTurn();
    StartTimer();
}

void GameGUIController::SetOpponentTurn() {
    engine().audio().play(oppoTurnSource);
    GameManager::Instance().isMyTurn = false;
    StartTimer();
}

void GameGUIController::BotTurn() {
    auto& gm = GameManager::Instance();
    engine().audio().play(oppoTurnSource);
    gm.isMyTurn = false;
    StartTimer();
    if (gm.miniGame) gm.miniGame->BotTurn(true);
}

void GameGUIController::SendFinishTurn() {
    auto& gm = GameManager::Instance();
    if (FinishWindowActive || ActivePlayersInRoom < 2) return;
    logTurnEnd();
    if (gm.currentPlayer && gm.currentPlayer->isBot) {
        BotDelay();
        return;
    }
    // The board as this turn leaves it, for the others to compare before they pass it.
    const bool tell = gm.sendsEvents();
    const BoardHashReport report = tell ? turnEndReport() : BoardHashReport{};
    // Only the local player's own turn is ended from here.
    if (!setCurrentPlayerIndex(myIndex)) return;
    if (tell) {
        gm.sendEvent("179", boardHashContent(report));
        gm.sendEvent("172", std::to_string(myIndex));
    }
    SetTurn();
    gm.isMyTurn = false;
    if (gm.miniGame) gm.miniGame->setOpponentTurn();
}

void GameGUIController::BotDelay() {
    if (FinishWindowActive) return;
    if (setCurrentPlayerIndex(currentPlayerIndex)) SetTurn();
}

bool GameGUIController::setCurrentPlayerIndex(int current) {
    auto& gm = GameManager::Instance();
    if (playerObjects.empty() || !gm.ludoGameController) return false;
    // The referee passes the turn of `current` on to the next seat still playing.
    const rules::Outcome o = gm.ludoGameController->referee.passTurn(current);
    if (!o.accepted) {
        Log::warning("Refused to end the turn of seat ", current, ": ", rules::refusalText(o));
        return false;
    }
    takePass(o);
    return true;
}

void GameGUIController::takePass(const rules::Outcome& o) {
    auto& gm = GameManager::Instance();
    if (o.homeRuleLifted) {
        Log::info("The match is stuck: pawns may now enter home without a capture");
        gm.needToKillOpponentToEnterHome = false;
        for (const auto& seat : playerObjects)
            if (seat->homeLockObjects) seat->homeLockObjects->setActive(false);
    }
    currentPlayerIndex = o.currentSeat;
    gm.currentPlayer = playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
}

int GameGUIController::GetPlayerPosition(const std::string& id) const {
    for (std::size_t i = 0; i < playerObjects.size(); ++i)
        if (playerObjects[i]->id == id) return static_cast<int>(i);
    return -1;
}

bool GameGUIController::isRemotePerson(int seat) const {
    return seat >= 0 && seat < static_cast<int>(playerObjects.size()) && seat != myIndex &&
           !playerObjects[static_cast<std::size_t>(seat)]->isBot;
}

bool GameGUIController::stillPlaying(int seat) const {
    const PlayerAvatarController* p = panel(seat);
    return p && p->Active;
}

std::string GameGUIController::boardHashText() const {
    const auto& rulesController = GameManager::Instance().ludoGameController;
    if (!rulesController) return {};
    return rules::hashText(rules::boardHash(rulesController->board, rulesController->canEnterHome(), currentPlayerIndex));
}

BoardHashReport GameGUIController::turnEndReport() const {
    const auto& rulesController = GameManager::Instance().ludoGameController;
    if (!rulesController) return {0, currentPlayerIndex, 0};
    const rules::MatchReferee& referee = rulesController->referee;
    return {referee.turnNumber(), currentPlayerIndex, referee.hash()};
}

void GameGUIController::logTurnEnd() const {
    if (!Log::enabled(LogLevel::Info)) return;
    const BoardHashReport r = turnEndReport();
    Log::info("Turn ", r.turn, " end of seat ", r.seat, ", board ", rules::hashText(r.hash));
}

void GameGUIController::compareBoardHash(const std::string& content) const {
    BoardHashReport theirs;
    if (!readBoardHash(content, theirs)) {
        Log::warning("Ignored a board hash event that is malformed: \"", content, "\"");
        return;
    }
    // The report comes before that turn's "172": this referee stands where the sender's stood.
    const BoardHashReport mine = turnEndReport();
    if (theirs.turn == mine.turn && theirs.seat == mine.seat && theirs.hash == mine.hash) return;
    Log::warning("Boards differ: at the end of turn ", theirs.turn, " of seat ", theirs.seat, " another device has board ",
                 rules::hashText(theirs.hash), ", this device is at turn ", mine.turn, " of seat ", mine.seat,
                 " with board ", rules::hashText(mine.hash));
}

void GameGUIController::OnEvent(const std::string& eventcode, const std::string& content) {
    if (eventcode == "172") {
        if (FinishWindowActive) return;
        // Only another client's own seat can end its turn by an event: this
        // client ends its own turns, and every client passes the bots' turns.
        // The server passes a person's turn whose clock ran out there, this
        // player's own included; it comes after the device's own "172" when
        // both cross, and the referee then refuses it.
        std::array<int, 1> seat{};
        if (!readIntFields(content, seat) || !(isRemotePerson(seat[0]) || seat[0] == myIndex)) {
            Log::warning("Ignored a next turn event that is malformed or not for a person's seat: \"", content, "\"");
            return;
        }
        auto& gm = GameManager::Instance();
        const rules::MatchReferee& referee = gm.ludoGameController->referee;
        const bool midTurn = referee.currentSeat() == seat[0] && referee.phase() != rules::Phase::TurnEnd;
        logTurnEnd();
        if (!setCurrentPlayerIndex(seat[0])) return;
        if (midTurn && gm.matchObserver) gm.matchObserver->timedOut(seat[0]);
        SetTurn();
        if (seat[0] == myIndex) {
            Log::info("The server passed this player's turn: its clock ran out");
            gm.isMyTurn = false;
            if (gm.miniGame) gm.miniGame->setOpponentTurn();
        }
    } else if (eventcode == "179") {
        compareBoardHash(content);
    } else if (eventcode == "182" || eventcode == "183") {
        // Another device's player lost the game server and may come back ("182"), or is back ("183").
        const int seat = GetPlayerPosition(content);
        if (!isRemotePerson(seat) || left_[static_cast<std::size_t>(seat)]) {
            Log::warning("Ignored a reconnection notice naming no other device's seat still in the match: \"", content, "\"");
            return;
        }
        if (PlayerAvatarController* p = panel(seat)) p->setReconnecting(eventcode == "182");
    } else if (eventcode == "175" || eventcode == "176") {
        showChatBubble(content, eventcode == "176");
    } else if (eventcode == "178") {
        // Another client reports its own player's finish, once, after the referee has placed that seat.
        const int seat = GetPlayerPosition(content);
        if (seat >= 0 && !isRemotePerson(seat)) {
            Log::warning("Refused a finish event naming a seat that no other client plays");
            return;
        }
        if (auto& rulesController = GameManager::Instance().ludoGameController; seat >= 0 && rulesController) {
            const rules::Outcome o = rulesController->referee.finish(seat);
            if (!o.accepted) {
                Log::warning("Refused a finish event of seat ", seat, ": ", rules::refusalText(o));
                return;
            }
        }
        SetFinishGame(content, false);
    }
}

void GameGUIController::ButtonClick(const std::string& id) {
    // The player information window shows nothing for an opponent's avatar.
    CurrentPlayerID = id;
}

// ---- Seat clocks ----

void GameGUIController::StartTimer() {
    const auto seat = static_cast<std::size_t>(currentPlayerIndex);
    UpdatePlayerTimer* clock = seat < playerObjects.size() ? playerObjects[seat]->timer.get() : nullptr;
    // Only the clock shown last can be shown besides the current seat's.
    if (shownClock_ && shownClock_ != clock) shownClock_->node().setActive(false);
    if (clock) clock->node().setActive(true);
    shownClock_ = clock;
}

UpdatePlayerTimer* GameGUIController::currentClock() {
    const PlayerObject* seat = GameManager::Instance().currentPlayer.get();
    return seat ? seat->timer.get() : nullptr;
}

void GameGUIController::PauseTimers() {
    if (UpdatePlayerTimer* clock = currentClock()) clock->Pause();
}

void GameGUIController::restartTimer() {
    if (UpdatePlayerTimer* clock = currentClock()) clock->restartTimer();
}

void GameGUIController::StopTimers() {
    for (const auto& seat : playerObjects)
        if (UpdatePlayerTimer* clock = seat->timer.get()) clock->node().setActive(false);
    shownClock_ = nullptr;
}

// ---- Finishing ----

void GameGUIController::FinishedGame() {
    if (playerObjects.empty()) return;
    const auto& seat = *playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
    finishSeat(currentPlayerIndex, seat.id == GameManager::Instance().UserID);
}

void GameGUIController::SetFinishGame(const std::string& id, bool me) {
    const int seat = GetPlayerPosition(id);
    if (seat < 0) {
        if (!me) Log::warning("Ignored a finish of a player who is not in this match");
        return;
    }
    finishSeat(seat, me);
}

void GameGUIController::finishSeat(int seatIndex, bool me) {
    auto& gm = GameManager::Instance();
    if (me && iFinished) return;
    // A seat finishes once: a bot placed by the end of the match here (another
    // device's finish report came while its finishing move still walked) is not placed again on arrival.
    if (!me && panel(seatIndex) && panel(seatIndex)->finished) return;
    const int place = showFinished(seatIndex);
    if (auto& observer = gm.matchObserver) observer->seatFinished(seatIndex, place);
    if (me) {
        iFinished = true;
        if (ActivePlayersInRoom >= 0) {
            gm.sendEvent("178", gm.UserID);
            gm.sendGameResult(gm.UserID);
            SendFinishTurn();
        }
        if (place == 1) engine().audio().play(WinSound);
    } else if (gm.currentPlayer && gm.currentPlayer->isBot) {
        SendFinishTurn();
    }
    CheckPlayersIfShouldFinishGame();
}

int GameGUIController::showFinished(int seatIndex) {
    --ActivePlayersInRoom;
    const int place = takePlace(seatIndex);
    if (PlayerAvatarController* p = panel(seatIndex)) {
        if (p->Name) p->Name->text.clear();
        p->Active = false;
        p->finished = true;
        if (place == 1 && p->Crown) p->Crown->setActive(true);
        p->setPositionSprite(place);
    }
    if (auto& die = playerObjects[static_cast<std::size_t>(seatIndex)]->dice) die->node().setActive(false);
    return place;
}

// ---- A match given back ----

void GameGUIController::resumeMatch(const MatchResume& resume) {
    auto& gm = GameManager::Instance();
    const int n = static_cast<int>(playerObjects.size());
    bool sameSeats = static_cast<int>(resume.seats.size()) == n;
    for (int s = 0; sameSeats && s < n; ++s) sameSeats = playerObjects[static_cast<std::size_t>(s)]->id == resume.seats[static_cast<std::size_t>(s)];
    auto restored = rules::MatchReferee::restoreState(resume.state);
    if (!sameSeats || !restored || restored->seats() != n || !gm.ludoGameController) {
        Log::error("The match given back does not fit its seats here: it cannot go on");
        if (disconnectedPanel) disconnectedPanel->setActive(true);
        return;
    }
    resumed = true;
    auto& rulesController = *gm.ludoGameController;
    rulesController.resumeReferee(std::move(*restored), resume.diceDrawn);
    const rules::MatchReferee& referee = rulesController.referee;
    computePrizes();  // by the seats the match began with

    const bool locks = referee.ruleSet().needKillToEnterHome;
    gm.needToKillOpponentToEnterHome = locks;
    for (int s = 0; s < n; ++s) {
        PlayerObject& seat = *playerObjects[static_cast<std::size_t>(s)];
        seat.canEnterHome = referee.canEnterHome()[static_cast<std::size_t>(s)];
        if (seat.homeLockObjects) seat.homeLockObjects->setActive(locks && !seat.canEnterHome);
    }
    // This device drives its own seat: it counts its own pawns at the goal.
    playerObjects[static_cast<std::size_t>(myIndex)]->finishedPawns = referee.board().pawnsAtGoal(myIndex);

    // The places in their order: this player's, the bots', and another
    // device's once its finish report is in (else the report, still to
    // come, places it as usual).
    bool reportMine = false;
    for (int s : referee.finishingOrder()) {
        const bool reported = !rules::MatchReferee(referee).finish(s).accepted;
        if (isRemotePerson(s) && !reported && !referee.hasLeft(s)) continue;
        showFinished(s);
        if (s == myIndex) {
            iFinished = true;
            reportMine = !reported;
        }
    }
    for (int s = 0; s < n; ++s) {
        if (!referee.hasLeft(s)) continue;
        left_[static_cast<std::size_t>(s)] = true;
        PlayerAvatarController* p = panel(s);
        if (!(p && p->finished)) --ActivePlayersInRoom;
        if (p) p->PlayerLeftRoom();
        if (auto& die = playerObjects[static_cast<std::size_t>(s)]->dice) die->node().setActive(false);
    }
    for (const std::string& id : resume.reconnecting) {
        const int s = GetPlayerPosition(id);
        if (isRemotePerson(s) && !left_[static_cast<std::size_t>(s)])
            if (PlayerAvatarController* p = panel(s)) p->setReconnecting(true);
    }
    currentPlayerIndex = referee.currentSeat();
    gm.currentPlayer = playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
    Log::info("Match given back at turn ", referee.turnNumber(), ", seat ", currentPlayerIndex, " to ",
              rules::toString(referee.phase()), ", board ", rules::hashText(referee.hash()));
    // The finish the connection lost on its way: the others place this seat by it.
    if (reportMine) {
        gm.sendEvent("178", gm.UserID);
        gm.sendGameResult(gm.UserID);
    }
    CheckPlayersIfShouldFinishGame();
    if (FinishWindowActive || referee.over()) return;
    showResumedTurn(resume.turnTimeLeft);
}

void GameGUIController::showResumedTurn(double timeLeft) {
    auto& gm = GameManager::Instance();
    auto& rulesController = *gm.ludoGameController;
    const rules::MatchReferee& referee = rulesController.referee;
    PlayerObject& seat = *gm.currentPlayer;
    const bool drives = seat.id == myId || seat.isBot;
    if (referee.phase() == rules::Phase::Roll) {
        SetTurn();
    } else {
        // A die already rolled shows its value, once, and what follows it here
        // follows as after its roll: its pawns offered, or the turn's end.
        for (const auto& other : playerObjects)
            if (other->dice) other->dice->EnableDiceShadow();
        if (seat.dice) {
            seat.dice->DisableDiceShadow();
            seat.dice->setTappable(false);
            seat.dice->showValue(referee.lastRoll());
        }
        gm.isMyTurn = seat.id == myId;
        StartTimer();
        if (referee.phase() == rules::Phase::Choose) {
            if (drives) rulesController.HighlightPawnsToMove(referee.lastRoll());
        } else {
            PauseTimers();
            if (drives) rulesController.endTurnLater();
        }
    }
    // The clock as the server counts it, never more than a whole one; none
    // counted (0) leaves it whole: the server passes the turn if it must.
    if (timeLeft > 0 && seat.timer && referee.phase() != rules::Phase::TurnEnd)
        seat.timer->setTimeLeft(std::min(static_cast<double>(gm.playerTime), timeLeft));
}

void GameGUIController::CheckPlayersIfShouldFinishGame() {
    if (FinishWindowActive) return;
    if (ActivePlayersInRoom == 0) {
        StopAndFinishGame();
    } else if (ActivePlayersInRoom == 1) {
        if (!iFinished) {
            StopAndFinishGame();
        } else if (CheckIfOtherPlayerIsBot()) {
            AddBotToListOfWinners();
            StopAndFinishGame();
        }
    } else if (ActivePlayersInRoom >= 2 && iFinished) {
        if (TIPButtonObject) TIPButtonObject->setActive(true);
    }
}

void GameGUIController::StopAndFinishGame() {
    StopTimers();
    SetFinishGame(GameManager::Instance().UserID, true);
    ShowGameFinishWindow();
}

void GameGUIController::ShowGameFinishWindow() {
    FinishWindowActive = true;
    std::vector<std::shared_ptr<PlayerObject>> others;
    for (std::size_t i = 0; i < playerObjects.size(); ++i)
        if (stillPlaying(static_cast<int>(i)) && !panel(static_cast<int>(i))->finished) others.push_back(playerObjects[i]);
    if (GameFinishWindow) GameFinishWindow->showWindow(playersFinished, others, firstPlacePrize, secondPlacePrize);
    showFairDice();
    auto& gm = GameManager::Instance();
    if (gm.matchObserver && !endReported_) {
        endReported_ = true;
        gm.matchObserver->matchEnded(seatIndices(playersFinished), boardHashText());
    }
}

std::vector<int> GameGUIController::seatIndices(const std::vector<std::shared_ptr<PlayerObject>>& seats) const {
    std::vector<int> out;
    for (const auto& s : seats)
        for (std::size_t i = 0; i < playerObjects.size(); ++i)
            if (playerObjects[i] == s) out.push_back(static_cast<int>(i));
    return out;
}

bool GameGUIController::CheckIfOtherPlayerIsBot() {
    for (std::size_t i = 0; i < playerObjects.size(); ++i) {
        if (playerObjects[i]->isBot && stillPlaying(static_cast<int>(i))) {
            panel(static_cast<int>(i))->finished = true;
            return true;
        }
    }
    return false;
}

int GameGUIController::takePlace(int seat) {
    // The referee's place where it gave one: another device's finish report
    // can come while this device still walks the finishing move of a seat
    // the referee placed before it.
    const auto& rulesController = GameManager::Instance().ludoGameController;
    const int given = rulesController ? rulesController->referee.placeOf(seat) : 0;
    const std::size_t at =
        given > 0 ? std::min(playersFinished.size(), static_cast<std::size_t>(given - 1)) : playersFinished.size();
    playersFinished.insert(playersFinished.begin() + static_cast<std::ptrdiff_t>(at),
                           playerObjects[static_cast<std::size_t>(seat)]);
    return given > 0 ? given : static_cast<int>(playersFinished.size());
}

void GameGUIController::AddBotToListOfWinners() {
    auto& observer = GameManager::Instance().matchObserver;
    for (std::size_t i = 0; i < playerObjects.size(); ++i) {
        if (playerObjects[i]->isBot && stillPlaying(static_cast<int>(i))) {
            const int place = takePlace(static_cast<int>(i));
            if (observer) observer->seatFinished(static_cast<int>(i), place);
        }
    }
}

void GameGUIController::showFairDice() {
    if (!GameFinishWindow || !FinishWindowActive) return;
    const auto& gm = GameManager::Instance();
    if (gm.diceCommitment.empty()) return GameFinishWindow->showFairDice("", "");  // offline: no server dice
    const auto& rolls = gm.ludoGameController->serverRolls();
    if (gm.diceSeed.empty())
        return GameFinishWindow->showFairDice("fair dice: waiting for the server's seed",
                                              "commitment " + gm.diceCommitment);
    const std::string why = rules::fairdice::verify(gm.diceCommitment, gm.diceSeed, rolls);
    const std::string details = "seed " + gm.diceSeed + " (SHA-256 = commitment " + gm.diceCommitment +
                                "); roll n = HMAC-SHA-256(seed, n)";
    if (why.empty()) {
        Log::info("Fair dice verified: ", rolls.size(), " rolls, ", details);
        GameFinishWindow->showFairDice("fair dice: verified, " + std::to_string(rolls.size()) +
                                           (rolls.size() == 1 ? " roll" : " rolls"),
                                       "seed " + gm.diceSeed);
    } else {
        Log::warning("Fair dice NOT verified: ", why, "; ", details);
        GameFinishWindow->showFairDice("fair dice: NOT verified", why);
    }
}

void GameGUIController::TIPButton() {
    if (TIPObject) TIPObject->setActive(!TIPObject->active());
}

void GameGUIController::ShareScreenShot() {
    const std::string link = std::string(KESTROVA_DEFAULT_STORE_LINK_PREFIX) + "com.olvarin.kestrova";
    engine().share().share(link, "I finished game in Kestrova. Join me and download Kestrova : " + link);
}

// ---- Leaving and disconnection ----

void GameGUIController::AskToLeave() {
    // With the result up the match is over here: leave as the window's own button does.
    if (FinishWindowActive)
        LeaveGame(true);
    else if (leaveConfirmation)
        leaveConfirmation->setActive(true);
    else
        LeaveGame(false);
}

void GameGUIController::LeaveGame(bool finishWindow) {
    if (leaveConfirmation) leaveConfirmation->setActive(false);
    if (iFinished && !finishWindow) {
        // Finished already: the match ends here and the result window stays to be left from.
        StopTimers();
        ShowGameFinishWindow();
        return;
    }
    leaveToMenu(true);
}

void GameGUIController::onDisconnectionOkay() {
    // The server is gone: nothing to tell it, but the match is over for this device all the same.
    leaveToMenu(false);
}

void GameGUIController::leaveToMenu(bool tellServer) {
    auto& gm = GameManager::Instance();
    if (gm.eventSender) {
        if (tellServer && !gm.isOfflineMode) gm.eventSender->OnLeaveGame();
        gm.eventSender->disconnectSocket();
    }
    engine().loadScene("MenuScene");
    gm.roomOwner = false;
    gm.resetAllData();
}

void GameGUIController::OnPhotonPlayerDisconnected(const std::string& id) {
    const int seat = GetPlayerPosition(id);
    // Only another device's player can leave this match: this device's own
    // player leaves by its own buttons, and bots never leave.
    if (seat >= 0 && !isRemotePerson(seat)) {
        Log::warning("Ignored a departure naming a seat that no other device plays: \"", id, "\"");
        return;
    }
    if (seat >= 0) setPlayerDisconnected(seat);
    CheckPlayersIfShouldFinishGame();
}

void GameGUIController::setPlayerDisconnected(int i) {
    if (FinishWindowActive || i < 0 || i >= static_cast<int>(playerObjects.size())) return;
    const auto s = static_cast<std::size_t>(i);
    // Each departure counts once, however often it is reported.
    if (left_[s]) return;
    left_[s] = true;
    auto& gm = GameManager::Instance();
    PlayerAvatarController* p = panel(i);
    if (p && !p->finished && gm.ludoGameController && gm.ludoGameController->referee.finish(i).accepted) {
        // Its last pawn came home before it left, without its finish report: it finished all the same.
        finishSeat(i, false);
        if (FinishWindowActive) return;
    }
    const bool finished = p && p->finished;
    if (!finished) --ActivePlayersInRoom;
    const int before = currentPlayerIndex;
    rules::Outcome o;
    if (gm.ludoGameController) {
        o = gm.ludoGameController->referee.leave(i);
        // The pawns leave the board as the referee takes them off (not once the match is decided there).
        if (!o.accepted)
            Log::warning("The referee refused the departure of seat ", i, ": ", rules::refusalText(o));
        else if (!finished)
            gm.ludoGameController->seatLeft(i);
    }
    if (p) p->PlayerLeftRoom();
    if (auto& die = playerObjects[s]->dice) die->node().setActive(false);
    // The referee passes the turn of a seat that leaves in it, on every device at once.
    if (o.accepted && i == before && o.currentSeat != before && ActivePlayersInRoom > 1) {
        takePass(o);
        SetTurn();
    }
}

// ---- Chat ----

void GameGUIController::ShowHideChatWindow() {
    if (!ChatWindow) return;
    const bool show = !ChatWindow->active();
    ChatWindow->setActive(show);
    if (ChatButton) ChatButton->text = show ? "X" : "CHAT";
}

void GameGUIController::showChatBubble(const std::string& content, bool emoji) {
    const std::vector<std::string> fields = splitFields(content);
    if (fields.size() < 2) {
        Log::warning("Ignored a chat event without a sender name");
        return;
    }
    const std::string& name = fields[1];
    std::string sprite;
    if (emoji) {
        std::array<int, 1> number{};
        if (!readIntFields(fields[0], number) || emojiSprites.empty()) {
            Log::warning("Ignored an emoji event with no usable emoji number");
            return;
        }
        sprite = emojiSprites[std::min<std::size_t>(static_cast<std::size_t>(number[0]), emojiSprites.size() - 1)];
    }
    for (const auto& seat : playerObjects) {
        if (seat->name != name) continue;
        if (seat->ChatBubbleText) {
            seat->ChatBubbleText->setActive(!emoji);
            if (auto* text = seat->ChatBubbleText->get<Text>(); text && !emoji) text->text = fields[0];
        }
        if (seat->ChatbubbleImage) {
            seat->ChatbubbleImage->setActive(emoji);
            if (auto* image = seat->ChatbubbleImage->get<Image>(); image && emoji) image->sprite = sprite;
        }
        if (seat->ChatBubble) seat->ChatBubble->play("MessageBubbleAnimation");
    }
}

}  // namespace kestrova
