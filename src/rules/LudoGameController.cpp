#include "rules/LudoGameController.h"

#include <algorithm>

#include "match/GameGUIController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "rules/GameDiceController.h"
#include "rules/LudoPawnController.h"
#include "session/EventContent.h"
#include "session/GameManager.h"

namespace kestrova {

namespace {
constexpr double kTurnEndDelay = 1.0;
}  // namespace

void LudoGameController::awake() {
    auto& gm = GameManager::Instance();
    gm.miniGame = MiniGameRef(*this, *this);
    gm.ludoGameController = this;
}

void LudoGameController::start() {
    // The board fills the width of its scaler area.
    if (gameBoard && gameBoardScaler && gameBoard->size.x > 0) {
        const float k = gameBoardScaler->size.x / gameBoard->size.x;
        gameBoard->scale = {k, k};
    }
    gUIController = GameManager::Instance().gameGUIController;
}

void LudoGameController::seatOnSlot(int seat, int slot) {
    board.slotOfSeat[seat] = slot;
    board.seats = std::max(board.seats, seat + 1);
}

LudoPawnController& LudoGameController::pawn(int seat, int index) const {
    return *GameManager::Instance().playerObjects[seat]->pawns[index];
}

rules::RuleSet LudoGameController::ruleSet() const {
    const auto& gm = GameManager::Instance();
    return rules::RuleSet::of(gm.mode, gm.needToKillOpponentToEnterHome);
}

PlayerObject* LudoGameController::currentSeat() const { return GameManager::Instance().currentPlayer.get(); }

bool LudoGameController::currentSeatIsBot() const {
    const PlayerObject* seat = currentSeat();
    return seat && seat->isBot;
}

std::array<bool, 4> LudoGameController::canEnterHome() const {
    std::array<bool, 4> out{};
    const auto& seats = GameManager::Instance().playerObjects;
    for (std::size_t s = 0; s < seats.size() && s < out.size(); ++s) out[s] = seats[s]->canEnterHome;
    return out;
}

void LudoGameController::arrivalProcessed() {
    if (pendingArrivals_ > 0 && --pendingArrivals_ > 0) return;
    const auto& gm = GameManager::Instance();
    if (!gm.matchObserver) return;
    gm.matchObserver->boardSettled(board, canEnterHome());
}

void LudoGameController::liftHomeRuleIfFrozen(const GameGUIController& match) {
    auto& gm = GameManager::Instance();
    if (!gm.needToKillOpponentToEnterHome) return;
    const rules::RuleSet r = ruleSet();
    const auto enter = canEnterHome();
    for (int seat = 0; seat < board.seats; ++seat) {
        if (!match.stillPlaying(seat)) continue;
        for (int p = 0; p < 4; ++p)
            for (int value = 1; value <= 6; ++value)
                if (rules::canMove(board, r, seat, p, value, enter[static_cast<std::size_t>(seat)])) return;
    }
    Log::info("No seat can move any more: pawns may now enter home without a capture");
    gm.needToKillOpponentToEnterHome = false;
    for (const auto& seat : gm.playerObjects)
        if (seat->homeLockObjects) seat->homeLockObjects->setActive(false);
}

void LudoGameController::HighlightPawnsToMove(int value) {
    auto& gm = GameManager::Instance();
    botPawns.clear();
    gUIController->restartTimer();
    steps = value;
    const int seat = gUIController->GetCurrentPlayerIndex();
    auto& observer = gm.matchObserver;

    if (steps == 6) {
        nextShotPossible = true;
        if (++SixStepsCount == 3) {
            nextShotPossible = false;
            if (observer) observer->rolled(seat, steps, {});
            after(kTurnEndDelay, [this] { sendFinishTurnWithDelay(); });
            return;
        }
    } else {
        nextShotPossible = false;
        SixStepsCount = 0;
    }

    std::array<int, 4> movable{};
    std::size_t offered = 0;
    for (auto& p : gm.currentPlayer->pawns)
        if (p->CheckIfCanMove(steps)) {
            botPawns.push_back(p.get());
            movable[offered++] = p->index;
        }
    if (observer) observer->rolled(seat, steps, std::span<const int>(movable.data(), offered));

    const bool bot = currentSeatIsBot();
    const std::size_t c = botPawns.size();
    if (c == 0) {
        gUIController->PauseTimers();
        after(kTurnEndDelay, [this] { sendFinishTurnWithDelay(); });
        return;
    }
    LudoPawnController* only = nullptr;
    if (c == 1) only = botPawns.back();
    // Both pawns of one joint answer alike: the joint is the only choice.
    if (c == 2 && botPawns.back()->pawnInJoint() == botPawns.front())
        only = botPawns.back()->mainInJoint() ? botPawns.front() : botPawns.back();
    if (only) {
        if (bot)
            movePawn(*only, false);
        else
            only->MakeMove();
        return;
    }
    if (!bot) return;  // the player taps one of the highlighted pawns
    LudoPawnController* best = botPawns.front();
    int bestScore = best->GetMoveScore(steps);
    for (std::size_t i = 1; i < c; ++i) {
        const int score = botPawns[i]->GetMoveScore(steps);
        if (score > bestScore) {
            best = botPawns[i];
            bestScore = score;
        }
    }
    movePawn(*best, true);
}

bool LudoGameController::botTableReady() {
    const auto& gm = GameManager::Instance();
    if (!gm.botDelays.empty() && gm.botDiceValues.size() == gm.botDelays.size()) return true;
    // Only a table read and checked by extractBotMoves can drive a bot.
    Log::error("No bot move table: the bot's turn is passed on without a move");
    after(kTurnEndDelay, [this] { sendFinishTurnWithDelay(); });
    return false;
}

float LudoGameController::nextBotDelay() const {
    const auto& delays = GameManager::Instance().botDelays;
    return delays[static_cast<std::size_t>(botCounter + 1) % delays.size()];
}

void LudoGameController::movePawn(LudoPawnController& p, bool delay) {
    if (delay && !botTableReady()) return;
    if (!delay) {
        p.MakeMovePC();
        return;
    }
    Ref<LudoPawnController> chosen(p);
    after(nextBotDelay(), [this, chosen] {
        ++botCounter;
        if (chosen) chosen->MakeMovePC();
    });
}

void LudoGameController::sendFinishTurnWithDelay() {
    if (gUIController) gUIController->SendFinishTurn();
}

void LudoGameController::Unhighlight() {
    for (const auto* set : {&Pawns1, &Pawns2, &Pawns3, &Pawns4})
        for (const auto& p : *set)
            if (p) p->Highlight(false);
}

void LudoGameController::RollDiceWithDelay() {
    // The table may have been replaced by an unreadable one while the bot paused.
    if (!botTableReady()) return;
    const auto& gm = GameManager::Instance();
    const std::size_t i = static_cast<std::size_t>(botCounter + 1) % gm.botDelays.size();
    currentSeat()->dice->RollDiceBot(gm.botDiceValues[i]);
}

void LudoGameController::setMyTurn() {
    SixStepsCount = 0;
    GameManager::Instance().diceShot = false;
    dice[0]->EnableShot();
}

void LudoGameController::setOpponentTurn() {
    SixStepsCount = 0;
    GameManager::Instance().diceShot = false;
    dice[0]->DisableShot();
    Unhighlight();
}

void LudoGameController::BotTurn(bool first) {
    if (first) SixStepsCount = 0;
    if (!botTableReady()) return;
    after(nextBotDelay(), [this] { RollDiceWithDelay(); });
    ++botCounter;
}

void LudoGameController::OnEvent(const std::string& eventcode, const std::string& content) {
    if (eventcode != "50" && eventcode != "51" && eventcode != "52") return;
    Log::info("Received event Ludo: ", eventcode);
    if (eventcode == "50")
        applyRemoteRoll(content);
    else if (eventcode == "51")
        applyRemoteMove(content);
    else
        applyRemoteRemove(content);
}

void LudoGameController::applyRemoteRoll(const std::string& content) {
    std::array<int, 2> f{};  // value; seat
    if (!readIntFields(content, f) || f[0] < 1 || f[0] > 6 || !gUIController->isRemotePerson(f[1])) {
        Log::warning("Ignored a dice roll event that is malformed or not for another client's seat: \"", content, "\"");
        return;
    }
    gUIController->PauseTimers();
    steps = f[0];
    GameManager::Instance().playerObjects[f[1]]->dice->RollDiceStart(f[0]);
}

void LudoGameController::applyRemoteMove(const std::string& content) {
    std::array<int, 3> f{};  // pawn; seat; steps
    if (!readIntFields(content, f) || f[0] > 3 || !gUIController->isRemotePerson(f[1]) || f[2] < 1 || f[2] > 6) {
        Log::warning("Ignored a pawn move event that is malformed or not for another client's seat: \"", content, "\"");
        return;
    }
    LudoPawnController& p = pawn(f[1], f[0]);
    // Legality is the sender's; only a move that stays on the path can be shown.
    const int from = board.position[f[1]][f[0]];
    const int to = from == BoardState::kYard ? 0 : from + rules::stepsFor(board, f[1], f[0], f[2]);
    if (p.moving() || to > BoardState::kGoal || from == BoardState::kGoal) {
        Log::warning("Ignored a pawn move event that leaves the path or meets a moving pawn: \"", content, "\"");
        return;
    }
    steps = f[2];
    p.MakeMovePC();
}

void LudoGameController::applyRemoteRemove(const std::string& content) {
    std::array<int, 2> f{};  // seat; pawn
    if (!readIntFields(content, f) || !gUIController->isRemotePerson(f[0]) || f[1] > 3) {
        Log::warning("Ignored a pawn remove event that is malformed or not for another client's seat: \"", content,
                     "\"");
        return;
    }
    LudoPawnController& p = pawn(f[0], f[1]);
    if (p.moving() || board.position[f[0]][f[1]] == BoardState::kYard) return;
    std::array<std::uint8_t, 2> gone{};
    const int n = rules::sendHome(board, f[0], f[1], gone.data());
    for (int k = 0; k < n; ++k) pawn(f[0], BoardState::pawnOf(gone[k])).GoToInitPosition();
}

}  // namespace kestrova
