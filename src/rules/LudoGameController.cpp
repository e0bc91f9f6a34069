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
    gUIController = GameManager::Instance().gameGUIController.get();
}

void LudoGameController::seatOnSlot(int seat, int slot, const std::array<LudoPawnController*, 4>& pawns) {
    board.slotOfSeat[seat] = slot;
    board.seats = std::max(board.seats, seat + 1);
    pawns_[static_cast<std::size_t>(seat)] = pawns;
}

void LudoGameController::seatLeft(int seat) {
    std::erase_if(queued_, [seat](const rules::Outcome& q) { return q.seat == seat; });
    for (int p = 0; p < 4; ++p) {
        if (board.position[seat][p] == BoardState::kYard) continue;
        // Off its square and out of any joint, so it counts in no blockade,
        // capture or bot score any more.
        std::array<std::uint8_t, 2> home{};
        const int n = rules::sendHome(board, seat, p, home.data());
        for (int k = 0; k < n; ++k) pawn(seat, BoardState::pawnOf(home[static_cast<std::size_t>(k)])).GoToInitPosition();
    }
}

void LudoGameController::startReferee(const std::vector<bool>& bots) {
    const auto& gm = GameManager::Instance();
    referee = rules::MatchReferee(gm.mode, board.seats, bots, rules::BotTable{gm.botDiceValues, gm.botDelays},
                                  gm.mode != MyGameMode::Classic, board.slotOfSeat);
    botCounter = referee.botCounter();
}

void LudoGameController::resumeReferee(rules::MatchReferee restored, int diceDrawn) {
    // The same board on this device's yards: the ring is only turned, so a
    // square's pawns, in their order, all stand on one square here too.
    const BoardState& theirs = restored.board();
    BoardState mine;
    mine.seats = theirs.seats;
    mine.slotOfSeat = board.slotOfSeat;
    mine.position = theirs.position;
    mine.partner = theirs.partner;
    mine.mainInJoint = theirs.mainInJoint;
    for (const auto& square : theirs.squares)
        for (int i = 0; i < square.count; ++i) {
            const std::uint8_t code = square.pawns[static_cast<std::size_t>(i)];
            const int seat = BoardState::seatOf(code), p = BoardState::pawnOf(code);
            const int at = theirs.position[static_cast<std::size_t>(seat)][static_cast<std::size_t>(p)];
            if (at != BoardState::kYard) mine.addPawn(mine.squareAt(seat, at), seat, p);
        }
    restored.setBoard(mine, restored.canEnterHome());
    referee = std::move(restored);
    board = referee.board();
    botCounter = referee.botCounter();
    nextServerRoll_ = diceDrawn;
    // The die of the turn under way, a person's, was the last one the server drew.
    const int seat = referee.currentSeat();
    if (referee.lastRoll() > 0 && !referee.isBot(seat) && diceDrawn > 0)
        serverRolls_.push_back({static_cast<std::uint64_t>(diceDrawn - 1), referee.lastRoll()});
    for (int s = 0; s < board.seats; ++s)
        for (int p = 0; p < 4; ++p) pawn(s, p).showStanding(false);
    // Pawns sharing a square are spread only once every single one is in place.
    for (int s = 0; s < board.seats; ++s)
        for (int p = 0; p < 4; ++p) pawn(s, p).showStanding(true);
}

bool LudoGameController::takeRoll(int seat, int value) {
    const rules::Outcome o = referee.roll(seat, value);
    if (!o.accepted) Log::warning("Refused a roll of ", value, " for seat ", seat, ": ", rules::refusalText(o));
    return o.accepted;
}

bool LudoGameController::takeMove(int seat, int pawnIndex, int dieValue, rules::Outcome& move) {
    const rules::Outcome o = referee.move(seat, pawnIndex, dieValue);
    if (!o.accepted) {
        Log::warning("Refused a move of pawn ", pawnIndex, " of seat ", seat, " by ", dieValue, ": ",
                     rules::refusalText(o));
        return false;
    }
    move = o;
    return true;
}

void LudoGameController::liftMovers() {
    const int seat = lastMove.seat;
    const rules::MoveStart& m = lastMove.movers;
    for (int k = 0; k < m.count; ++k) {
        const rules::Mover& mover = m.movers[static_cast<std::size_t>(k)];
        if (mover.from != BoardState::kYard) board.removePawn(board.squareAt(seat, mover.from), seat, mover.pawn);
        board.position[seat][mover.pawn] = static_cast<std::int8_t>(mover.to);
    }
    pendingArrivals_ += m.count;
}

rules::Arrival LudoGameController::land(int pawnIndex, const rules::Outcome& o) {
    const int seat = o.seat;
    const bool second = o.movers.count > 1 && o.movers.movers[1].pawn == pawnIndex;
    const int to = board.position[seat][pawnIndex];
    board.addPawn(board.squareAt(seat, to), seat, pawnIndex);
    rules::Arrival a;
    a.atGoal = to == BoardState::kGoal;
    if (second) {
        a.skipped = !o.jointDissolved;
        return a;
    }
    for (int k = 0; k < o.capturedCount; ++k) {
        // A captured joint is listed pawn by pawn: the first takes the second along.
        const std::uint8_t code = o.captured[static_cast<std::size_t>(k)];
        rules::sendHome(board, BoardState::seatOf(code), BoardState::pawnOf(code));
        if (a.sentHomeCount < static_cast<int>(a.sentHome.size())) a.sentHome[static_cast<std::size_t>(a.sentHomeCount++)] = code;
    }
    a.captured = o.capturedCount > 0;
    if (o.jointFormed) {
        board.join(seat, pawnIndex, o.jointWith);
        a.jointFormed = true;
        a.jointWith = o.jointWith;
    }
    if (o.jointDissolved) {
        board.split(seat, pawnIndex);
        a.jointDissolved = true;
        a.mayConclude = false;
    }
    return a;
}

bool LudoGameController::rollDue(int seat) const {
    return referee.phase() == rules::Phase::Roll && referee.currentSeat() == seat;
}

void LudoGameController::endTurnLater() {
    const int turn = referee.turnNumber();
    after(kTurnEndDelay, [this, turn] {
        if (referee.turnNumber() != turn) {
            Log::info("A planned turn end did nothing: that turn has already passed");
            return;
        }
        sendFinishTurnWithDelay();
    });
}

bool LudoGameController::stillTurn(int turn, rules::Phase phase, const char* step) const {
    if (referee.turnNumber() == turn && referee.phase() == phase && referee.botToPlay()) return true;
    Log::info("A bot's planned ", step, " did nothing: that turn has already passed");
    return false;
}

PlayerObject* LudoGameController::currentSeat() const { return GameManager::Instance().currentPlayer.get(); }

bool LudoGameController::currentSeatIsBot() const {
    const PlayerObject* seat = currentSeat();
    return seat && seat->isBot;
}

std::array<bool, 4> LudoGameController::canEnterHome() const {
    std::array<bool, 4> out{};
    const auto& seats = GameManager::Instance().playerObjects;
    const std::size_t n = std::min(seats.size(), out.size());
    for (std::size_t s = 0; s < n; ++s) out[s] = seats[s]->canEnterHome;
    return out;
}

void LudoGameController::arrivalProcessed() {
    if (pendingArrivals_ > 0 && --pendingArrivals_ > 0) return;
    // Once this arrival has been processed to its end.
    if (!queued_.empty()) after(0, [this] { showQueuedMove(); });
    const auto& gm = GameManager::Instance();
    if (!gm.matchObserver) return;
    gm.matchObserver->boardSettled(board, canEnterHome());
}

void LudoGameController::HighlightPawnsToMove(int value) {
    GameGUIController& gui = *gUIController;
    gui.restartTimer();
    steps = value;
    const int seat = gui.GetCurrentPlayerIndex();
    // A roll shown without going through the referee first (it is taken at the die's start).
    if (referee.phase() == rules::Phase::Roll && !takeRoll(seat, value)) return;
    nextShotPossible = referee.extraRoll();
    SixStepsCount = referee.sixesInRow();

    // The referee's offer for this seat's roll: lit for a person to choose from.
    const bool forThisRoll = referee.currentSeat() == seat && referee.lastRoll() == steps;
    const int offered = forThisRoll ? referee.offeredCount() : 0;
    const bool bot = currentSeatIsBot();
    if (!bot)
        for (int i = 0; i < offered; ++i) light(pawn(seat, referee.offered()[static_cast<std::size_t>(i)]));
    if (auto& observer = GameManager::Instance().matchObserver)
        observer->rolled(seat, steps, std::span<const int>(referee.offered().data(), static_cast<std::size_t>(offered)),
                         ownDrawn_);
    ownDrawn_ = -1;

    if (referee.phase() != rules::Phase::Choose) {
        // A third six ends the turn at once; a roll that moves nothing stops the clock first.
        if (SixStepsCount < 3) gui.PauseTimers();
        endTurnLater();
        return;
    }
    if (referee.automaticPawn() >= 0) {
        LudoPawnController& only = pawn(seat, referee.automaticPawn());
        if (bot)
            movePawn(only);
        else
            only.MakeMove();
        return;
    }
    if (!bot) return;  // the player taps one of the highlighted pawns
    botMoveAfterPause();
}

bool LudoGameController::botTableReady() {
    // The referee holds the table the session last took; it keeps none that cannot drive a bot.
    if (referee.botTable().usable()) return true;
    Log::error("No bot move table: the bot's turn is passed on without a move");
    endTurnLater();
    return false;
}

void LudoGameController::movePawn(LudoPawnController& p) {
    if (takeMove(p.playerIndex, p.index, steps, lastMove)) p.MakeMovePC();
}

void LudoGameController::botMoveAfterPause() {
    if (!botTableReady()) return;
    // The referee chooses when the pause is over (nothing moves while the bot pauses).
    const int turn = referee.turnNumber();
    after(referee.botPause(), [this, turn] {
        if (!stillTurn(turn, rules::Phase::Choose, "move")) return;
        const rules::Outcome o = referee.botMove();
        botCounter = referee.botCounter();
        if (!o.accepted) {
            Log::warning("Refused a bot's move: ", rules::refusalText(o));
            return;
        }
        lastMove = o;
        pawn(o.seat, o.pawn).MakeMovePC();
    });
}

void LudoGameController::sendFinishTurnWithDelay() {
    if (gUIController) gUIController->SendFinishTurn();
}

void LudoGameController::light(LudoPawnController& p) {
    p.Highlight(true);
    if (std::find(lit_.begin(), lit_.begin() + litCount_, &p) == lit_.begin() + litCount_)
        lit_[static_cast<std::size_t>(litCount_++)] = &p;
}

void LudoGameController::Unhighlight() {
    for (int i = 0; i < litCount_; ++i) lit_[static_cast<std::size_t>(i)]->Highlight(false);
    litCount_ = 0;
}

void LudoGameController::RollDiceWithDelay() {
    // The table may have been replaced by an unreadable one while the bot paused.
    if (!botTableReady()) return;
    const rules::Outcome o = referee.botRoll();
    if (!o.accepted) {
        Log::warning("Refused a bot's roll: ", rules::refusalText(o));
        return;
    }
    currentSeat()->dice->RollDiceBot(o.value);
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
    const int turn = referee.turnNumber();
    const float pause = referee.startBotRoll();
    botCounter = referee.botCounter();
    after(pause, [this, turn] {
        if (stillTurn(turn, rules::Phase::Roll, "roll")) RollDiceWithDelay();
    });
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

// A die the game server drew for a person's seat, this player's own included:
// value; seat; the server's number of it. Each number is shown once, in order,
// so a die sent again (after a reconnection) is never a second roll.
void LudoGameController::applyRemoteRoll(const std::string& content) {
    std::array<int, 3> f{};  // value; seat; number
    if (!readIntFields(content, f) || f[0] < 1 || f[0] > 6 ||
        !(gUIController->isRemotePerson(f[1]) || f[1] == gUIController->myIndex)) {
        Log::warning("Ignored a dice roll event that is malformed or not for a person's seat: \"", content, "\"");
        return;
    }
    if (f[2] != nextServerRoll()) {
        Log::warning("Ignored the server's die number ", f[2], ": the next one is ", nextServerRoll());
        return;
    }
    if (!takeRoll(f[1], f[0])) return;
    serverRolls_.push_back({static_cast<std::uint64_t>(f[2]), f[0]});
    ++nextServerRoll_;
    steps = f[0];
    auto& seatDie = GameManager::Instance().playerObjects[static_cast<std::size_t>(f[1])]->dice;
    if (f[1] == gUIController->myIndex) {
        ownDrawn_ = f[2];
        if (seatDie) seatDie->takeServerValue(f[0]);
        return;
    }
    gUIController->PauseTimers();
    if (auto& observer = GameManager::Instance().matchObserver)
        observer->rolled(f[1], f[0],
                         std::span<const int>(referee.offered().data(), static_cast<std::size_t>(referee.offeredCount())),
                         f[2]);
    if (seatDie) seatDie->RollDiceStart(f[0]);
}

void LudoGameController::applyRemoteMove(const std::string& content) {
    std::array<int, 3> f{};  // pawn; seat; steps
    if (!readIntFields(content, f) || f[0] > 3 || !gUIController->isRemotePerson(f[1]) || f[2] < 1 || f[2] > 6) {
        Log::warning("Ignored a pawn move event that is malformed or not for another client's seat: \"", content, "\"");
        return;
    }
    rules::Outcome move;
    if (!takeMove(f[1], f[0], f[2], move)) return;
    if (pendingArrivals_ > 0 || !queued_.empty()) {
        queued_.push_back(move);
        return;
    }
    lastMove = move;
    steps = f[2];
    pawn(f[1], f[0]).MakeMovePC();
}

void LudoGameController::showQueuedMove() {
    if (queued_.empty() || pendingArrivals_ > 0) return;
    lastMove = queued_.front();
    queued_.erase(queued_.begin());
    steps = lastMove.value;
    pawn(lastMove.seat, lastMove.pawn).MakeMovePC();
}

void LudoGameController::applyRemoteRemove(const std::string& content) {
    // A pawn goes home by a capture or when its seat leaves, never on request.
    Log::warning("Refused a pawn remove event: no rule sends a pawn home on request: \"", content, "\"");
}

}  // namespace kestrova
