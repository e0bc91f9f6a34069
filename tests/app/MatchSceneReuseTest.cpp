/*
 * Plays the same eight offline matches with scene reuse off and then on, and requires identical
 * match records and state dumps. matchState() flattens the scene, the session and the match
 * controllers into text. Seen, attached as the session's matchObserver, takes that text as a match
 * starts and ends, and playMatches() adds another once the engine has settled. The comparison runs
 * for both ways of going from one match to the next. The session is a global that playMatches()
 * replaces, so the observer has to be attached again after each replacement.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "SceneDump.h"
#include "app/HeadlessPlayer.h"
#include "app/OfflineMatch.h"
#include "match/GameGUIController.h"
#include "match/MatchRecord.h"
#include "match/PlayerAvatarController.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/Log.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPawnController.h"
#include "rules/LudoRules.h"
#include "session/GameManager.h"
#include "session/PlayerObject.h"

using namespace kestrova;

namespace {

// The match controllers' fields beside the scene's nodes: what the next
// turn reads.
std::string matchState() {
    auto& gm = GameManager::Instance();
    std::ostringstream out;
    // Reads the current engine, so a HeadlessEngine must be alive whenever this function is
    // called.
    out << test::dumpScene(Engine::current().sceneRoot());
    out << "session mode=" << int(gm.mode) << " type=" << int(gm.type) << " seats=" << gm.playerObjects.size()
        << " my=" << gm.myPlayerIndex << " myTurn=" << gm.isMyTurn << " shot=" << gm.diceShot
        << " bots=" << gm.botDiceValues.size() << '\n';
    // Without both controllers the dump stops after the session line. The text is still
    // comparable, and a controller lacking in just one of the two runs shows up as a difference.
    const GameGUIController* gui = gm.gameGUIController.get();
    const LudoGameController* rules = gm.ludoGameController.get();
    if (!gui || !rules) return out.str() + "no match controllers\n";
    out << "gui my=" << gui->myIndex << " current=" << gui->currentPlayerIndex << " active=" << gui->ActivePlayersInRoom
        << '/' << gui->ActivePlayers.size() << " finished=" << gui->playersFinished.size() << " iFinished=" << gui->iFinished
        << " window=" << gui->FinishWindowActive << " prizes=" << gui->firstPlacePrize << ',' << gui->secondPlacePrize
        << " colour=" << gui->colourTurn << " currentId=" << gui->CurrentPlayerID << " ids=";
    for (const auto& id : gui->PlayersIDs) out << id << ';';
    out << " names=";
    for (const auto& n : gui->names) out << n << ';';
    // The board goes in as a hash that also takes in the right to enter home and the current
    // player. A mismatch tells that the boards differ, not on which square.
    out << "\nrules steps=" << rules->steps << " next=" << rules->nextShotPossible << " sixes=" << rules->SixStepsCount
        << " botCounter=" << rules->botCounter
        << " board=" << rules::hashText(rules::boardHash(rules->board, rules->canEnterHome(), gui->currentPlayerIndex))
        << " referee=" << rules->referee.turnNumber() << '\n';
    // Covers all four slots even in a two-seat match, so that something left in an unused slot by
    // an earlier four-seat match is noticed.
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const auto& dice = gui->PlayersDices[slot];
        const auto& timer = gui->PlayersTimers[slot];
        const auto& panel = gui->Players[slot];
        out << "slot " << slot << " dice=" << dice->isMyDice << dice->steps << dice->awaitingValue()
            << " timer=" << timer->playerTime << timer->paused << timer->timeSoundsStarted << ' ' << timer->fill()
            << " panel=" << panel->Active << panel->finished << " pawns";
        for (const auto& pawn : gui->PlayersPawns[slot])
            out << ' ' << pawn->index << pawn->playerIndex << pawn->isOnBoard << pawn->canMakeJoint << pawn->myTurn
                << pawn->moving() << pawn->currentPosition() << '@' << pawn->initPosition.x << ',' << pawn->initPosition.y;
        out << '\n';
    }
    return out.str();
}

// The match record, with the scene and controllers as each match starts and ends.
class Seen : public MatchRecord {
public:
    // Both the stream and the list are held by reference and must outlive the last notice.
    // playMatches() declares them before the observer.
    Seen(std::ostream& out, std::vector<std::string>& states) : MatchRecord(out), states_(states) {}
    void matchStarted(MyGameMode m, const BoardState& b, const std::vector<bool>& bots) override {
        // The base class writes the record, so leaving out this call would drop the event from the
        // text compared later.
        MatchRecord::matchStarted(m, b, bots);
        states_.push_back(matchState());
    }
    void matchEnded(const std::vector<int>& places, const std::string& hash) override {
        MatchRecord::matchEnded(places, hash);
        states_.push_back(matchState());
    }

private:
    std::vector<std::string>& states_;
};

struct Played {
    std::string record;
    std::vector<std::string> states;
    std::uint64_t reused = 0;
};

// Ways a headless run plays many matches in one engine.
enum class Between {
    RestartAndFreshSession,  // as kestrova-bench: the scene goes before the next match starts
    SameSession,             // the result window stays until the next match's scene loads
};

// Matches of both sizes and every mode, one after another in one engine.
Played playMatches(bool reuse, Between between) {
    registerScenes();
    GameManager::recreate();
    Played played;
    std::ostringstream out;
    auto seen = std::make_shared<Seen>(out, played.states);
    {
        // The inner block ends the engine's life before the record is taken from the stream.
        HeadlessEngine headless(5);
        headless.audio().keep = false;
        headless.engine().setSceneReuse(reuse);
        constexpr MyGameMode kModes[] = {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick};
        // Seats alternate 4, 2 while the mode changes after each pair: matches 0 and 1 are
        // Classic, 2 and 3 Master, 4 and 5 Quick, 6 and 7 Classic again. The first six cover each
        // size with each mode, and neighbouring matches always differ in size.
        for (int i = 0; i < 8; ++i) {
            const int seats = i % 2 == 0 ? 4 : 2;
            const MyGameMode mode = kModes[(i / 2) % 3];
            // Seeds run from 4242 to 4249 and do not depend on reuse, which is what makes the two
            // runs comparable. In SameSession they seed just the player, as the engine goes on
            // from its first seed of 5.
            const std::uint64_t seed = 4242u + static_cast<std::uint64_t>(i);
            if (between == Between::RestartAndFreshSession) {
                headless.engine().restart(seed);
                GameManager::recreate();
            }
            // Must follow recreate(), since a new session does not know the observer. In
            // SameSession it sets the same one again.
            GameManager::Instance().matchObserver = seen;
            HeadlessPlayer player(seed);
            EXPECT_TRUE(playOfflineMatch(headless, player, seats, mode)) << "match " << i;
            headless.settle();
            // The third state of each match, after start and end: what remains once the engine has
            // settled on the result.
            played.states.push_back(matchState());
        }
        // Read here because the counter belongs to the engine, which is gone after this block.
        played.reused = headless.engine().scenesReused();
        GameManager::recreate();
    }
    played.record = out.str();
    return played;
}

}  // namespace

TEST(MatchSceneReuse, MatchesOnAResetSceneShowAndPlayExactlyAsOnAFreshOne) {
    Log::setLevel(LogLevel::Warning);
    for (Between between : {Between::RestartAndFreshSession, Between::SameSession}) {
        SCOPED_TRACE(between == Between::SameSession ? "same session" : "restart and a fresh session");
        const Played built = playMatches(false, between);
        const Played reused = playMatches(true, between);
        // These two counts keep the comparison honest: if reuse silently did not happen, both runs
        // would build fresh scenes and agree trivially. Eight matches leave seven that can reuse a
        // scene.
        EXPECT_EQ(built.reused, 0u);
        EXPECT_EQ(reused.reused, 7u) << "every match after the first plays on the kept scene";
        EXPECT_EQ(reused.record, built.record);
        // Equal sizes are asserted first because the loop below indexes both lists with one
        // counter. The expected 24 is eight matches times start, end and settled.
        ASSERT_EQ(reused.states.size(), built.states.size());
        ASSERT_EQ(built.states.size(), 8u * 3);
        for (std::size_t i = 0; i < built.states.size(); ++i) EXPECT_EQ(reused.states[i], built.states[i]) << "state " << i;
    }
    Log::setLevel(LogLevel::Info);
}
