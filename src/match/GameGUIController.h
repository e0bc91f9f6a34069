#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Components.h"
#include "rules/MatchReferee.h"
#include "session/EventContent.h"

namespace kestrova {

class GameDiceController;
class GameFinishWindowController;
struct MatchResume;
class LudoPawnController;
class PlayerAvatarController;
class PlayerObject;
class UpdatePlayerTimer;

// The match controller: turns the session's player list into seats, puts
// them on screen slots (the local player always on slot 0), paints the
// colours, passes turns, owns the seat clocks, the finishing order and the
// end of the match, the prizes and the chat bubbles.
//
// Two index spaces never mix: the seat index (position in the seats sorted by
// id, the same on every device) and the screen slot (0..3 from the local
// player's own position); every per-position scene part is indexed by slot.
class GameGUIController : public Behaviour {
public:
    // Scene parts, indexed by screen slot. The scene parts are all of this
    // controller's own scene: they live as long as it does.
    std::array<PlayerAvatarController*, 4> Players{};
    std::array<UpdatePlayerTimer*, 4> PlayersTimers{};
    std::array<Animator*, 4> PlayersChatBubbles{};
    std::array<Node*, 4> PlayersChatBubblesText{};
    std::array<Node*, 4> PlayersChatBubblesImage{};
    std::array<Node*, 4> PlayersAvatarsButton{};
    std::array<GameDiceController*, 4> PlayersDices{};
    std::array<std::array<LudoPawnController*, 4>, 4> PlayersPawns{};
    std::array<Node*, 4> HomeLockObjects{};
    std::array<Image*, 4> diceBackgrounds{};
    std::array<std::array<Image*, 4>, 4> playersPawnsColors{};
    std::array<std::array<Image*, 4>, 4> playersPawnsMultiple{};

    // Further scene parts.
    Node* ludoBoard = nullptr;
    std::string colorRed = "pawn_red", colorBlue = "pawn_blue", colorYellow = "pawn_yellow",
                colorGreen = "pawn_green";
    Color colorRedD{250, 12, 12, 255}, colorBlueD{0, 86, 255, 255}, colorYellowD{255, 163, 0, 255},
        colorGreenD{8, 174, 30, 255};
    std::string oppoTurnSource = "opponent_turn";
    std::string myTurnSource = "my_turn";
    std::string WinSound = "win";
    bool SecondPlayerOnDiagonal = true;
    GameFinishWindowController* GameFinishWindow = nullptr;
    Node* TIPButtonObject = nullptr;
    Node* TIPObject = nullptr;
    Node *firstPrizeObject = nullptr, *SecondPrizeObject = nullptr;
    Text *firstPrizeText = nullptr, *secondPrizeText = nullptr;
    // Shown when this device has lost the game server.
    Node* disconnectedPanel = nullptr;
    // The leave button's question, and the chat window with its button's label.
    Node* leaveConfirmation = nullptr;
    Node* ChatWindow = nullptr;
    Text* ChatButton = nullptr;

    // State.
    std::vector<std::string> PlayersIDs;
    std::vector<std::string> names;
    std::vector<std::string> avatars;
    std::vector<std::shared_ptr<PlayerObject>> playerObjects;
    int myIndex = 0;
    std::string myId;
    int currentPlayerIndex = 0;
    int ActivePlayersInRoom = 0;
    std::vector<PlayerAvatarController*> ActivePlayers;
    std::vector<std::shared_ptr<PlayerObject>> playersFinished;
    bool iFinished = false;
    bool FinishWindowActive = false;
    int firstPlacePrize = 0;
    int secondPlacePrize = 0;
    std::string CurrentPlayerID;
    std::vector<std::string> emojiSprites;
    // The colour drawn for this match: screen slot i has colour (i - r) mod 4.
    int colourTurn = 0;
    // Built from a match the game server gave back, not from its start.
    bool resumed = false;

    void awake() override;
    void start() override;
    void onDestroy() override;

    void SetTurn();
    void SetMyTurn();
    void SetOpponentTurn();
    void BotTurn();
    void SendFinishTurn();
    void BotDelay();
    // Passes the turn of seat `current` on, as the referee does; false when it refuses.
    bool setCurrentPlayerIndex(int current);
    int GetCurrentPlayerIndex() const { return currentPlayerIndex; }
    int GetPlayerPosition(const std::string& id) const;
    // A seat that another client plays: only such a seat's actions arrive as events.
    bool isRemotePerson(int seat) const;
    // The seat's panel is still Active: it takes turns (it has neither finished nor left).
    bool stillPlaying(int seat) const;
    void OnEvent(const std::string& eventcode, const std::string& content);
    void ButtonClick(const std::string& id);

    // Seat clocks.
    void StartTimer();
    void PauseTimers();
    void restartTimer();
    void StopTimers();

    // Finishing and the end of the match.
    void FinishedGame();
    void SetFinishGame(const std::string& id, bool me);
    void CheckPlayersIfShouldFinishGame();
    void StopAndFinishGame();
    void ShowGameFinishWindow();
    bool CheckIfOtherPlayerIsBot();
    void AddBotToListOfWinners();
    void TIPButton();
    void ShareScreenShot();
    // The result window's fair-dice line: online, every server die of this
    // match checked against the revealed seed and its commitment.
    void showFairDice();

    // Leaving and disconnection. `finishWindow`: the result window's button.
    void LeaveGame(bool finishWindow);
    // The in-match leave button: asks before leaving.
    void AskToLeave();
    void OnPhotonPlayerDisconnected(const std::string& id);
    void setPlayerDisconnected(int i);
    void onDisconnectionOkay();

    // The chat button.
    void ShowHideChatWindow();

private:
    // The current seat's clock, if it has one.
    static UpdatePlayerTimer* currentClock();
    void buildSeats();
    void placeSeats();
    void paintColours();
    void computePrizes();
    void finishSeat(int seat, bool me);
    // The panel, die and place of a seat that has finished; returns its place.
    int showFinished(int seat);
    // The scene of a match under way, as the server's referee holds it.
    void resumeMatch(const MatchResume& resume);
    // The current seat's turn as the resumed referee stands in it.
    void showResumedTurn(double timeLeft);
    // Puts the seat among the finished ones at the referee's place (the next
    // place when the referee gives none) and returns it.
    int takePlace(int seat);
    void showChatBubble(const std::string& content, bool emoji);
    void logTurnEnd() const;
    // The board hash as the match record and the log give it, with the current seat.
    std::string boardHashText() const;
    // The referee's turn count, the current seat and the referee's board hash:
    // what a turn end logs and event 179 carries.
    BoardHashReport turnEndReport() const;
    void compareBoardHash(const std::string& content) const;
    // Applies a turn the referee has passed: its current seat and the capture rule it lifted.
    void takePass(const rules::Outcome& o);
    // The clean-up of leaving the match scene; `tellServer` sends "leaveGame" first.
    void leaveToMenu(bool tellServer);
    PlayerAvatarController* panel(int seat) const;
    std::vector<int> seatIndices(const std::vector<std::shared_ptr<PlayerObject>>& seats) const;

    // The seat clock StartTimer showed last (every other clock is hidden).
    UpdatePlayerTimer* shownClock_ = nullptr;
    bool endReported_ = false;
    // Seats whose departure has been processed, by seat index.
    std::array<bool, 4> left_{};
};

}  // namespace kestrova
