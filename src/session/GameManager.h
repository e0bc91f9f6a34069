#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "session/Enums.h"
#include "session/EventSender.h"
#include "session/IMiniGame.h"
#include "session/MatchObserver.h"
#include "session/PlayerObject.h"

namespace kestrova {

class ApiController;
class ConnectionLostController;
class ControlAvatars;
class EditProfileController;
class FacebookManager;
class GameGUIController;
struct Image;
class InitMenuScript;
class LudoGameController;
class Node;
class PlayFabManager;
struct Text;

// Weak reference to whatever object implements the turn interface.
class MiniGameRef {
public:
    MiniGameRef() = default;
    MiniGameRef(Object& owner, IMiniGame& turns) : owner_(&owner), turns_(&turns) {}
    IMiniGame* operator->() const { return get(); }
    IMiniGame* get() const { return owner_ ? turns_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

private:
    Ref<Object> owner_;
    IMiniGame* turns_ = nullptr;
};

// A running match this device comes back to, as the game server holds it
// ("matchResumed"): the match scene builds itself from it instead of from a
// fresh start.
struct MatchResume {
    std::string state;  // the referee's state as text
    int diceDrawn = 0;  // the number of the next die the server draws
    double turnTimeLeft = 0;  // seconds left on the current seat's clock
    std::vector<std::string> seats;  // player ids in seat order, "_BOT" for a bot
    std::vector<std::string> reconnecting;  // other players still in their grace
};

// The one process-wide session: who plays, at which table, the seats of the
// running match and the controllers registered by the current scenes. It is
// the only channel between scenes.
class GameManager {
public:
    static GameManager& Instance() { return instance_ ? *instance_ : create(); }
    // Fresh session values (tests and tools that play many matches in one process).
    static void recreate();

    // Clears the per-match part when a match is left or the user changes.
    void resetAllData();

    // Seats of the running match.
    std::vector<std::shared_ptr<PlayerObject>> playerObjects;
    std::shared_ptr<PlayerObject> currentPlayer;
    int myPlayerIndex = 0;

    // The chosen table.
    MyGameMode mode = MyGameMode::Classic;
    MyGameType type = MyGameType::TwoPlayer;
    bool needToKillOpponentToEnterHome = false;
    bool isMyTurn = false;
    bool diceShot = false;
    float playerTime = 20;
    int requiredPlayers = 4;
    int currentPlayersCount = 0;
    std::vector<std::string> opponentsIDs;
    std::vector<std::string> opponentsNames;
    std::vector<std::string> opponentsAvatars;
    std::string botMoves;
    std::vector<int> botDiceValues;
    std::vector<float> botDelays;
    bool isOfflineMode = false;
    bool roomOwner = false;
    std::string UserID;
    bool gameSceneStarted = false;
    // The owner completed the table with bots (event 173): nobody new is seated.
    bool startedWithBots = false;
    // Online the game server draws the persons' dice from a secret seed of the
    // match: its commitment ("180", SHA-256 of the seed, hex) comes at the
    // start, the seed ("181", hex) once nobody rolls any more.
    std::string diceCommitment;
    std::string diceSeed;
    // Set by the game-server client for the next match scene, taken by it.
    std::optional<MatchResume> resume;
    // Matches the server has given back in this process (tools report each).
    int resumedMatches = 0;

    // Account and menu values.
    std::string token;
    std::string nameMy;
    std::string avatarMy;
    int playerAvatarIndex = 0;
    std::string facebookAvatar;
    std::string facebookIDMy;
    std::string avatarMyUrl;
    bool LinkFbAccount = false;
    bool logged = false;
    // 64-bit: a busy player's total earnings pass 2^31 after some hundred
    // wins at the top table.
    std::int64_t coinsCount = 0;
    std::int64_t totalEarning = 0;
    std::int64_t gamePlayed = 0;
    std::int64_t twoPlayerWinValue = 0;
    std::int64_t fourPlayerWinValue = 0;
    // The shop's packs the account owns (phrase packs 0-5, emoji packs 1-5), as the backend last said.
    std::vector<int> ownedChatPacks;
    std::vector<int> ownedEmojiPacks;
    int payoutCoins = 15000000;
    int tableNumber = 0;
    bool offlineMode = false;
    bool JoinedByID = false;
    std::string roomID;
    std::string privateRoomID;
    int firstPlayerInGame = 0;
    std::string avatarOpponent;
    std::string GameScene;
    bool inviteFriendActivated = false;
    std::string challengedFriendID;
    std::string invitationID;

    // Registered controllers of the current scenes.
    Ref<GameGUIController> gameGUIController;
    Ref<LudoGameController> ludoGameController;
    MiniGameRef miniGame;
    Ref<PlayFabManager> playfabManager;
    Ref<ApiController> apiController;
    Ref<FacebookManager> facebookManager;
    Ref<InitMenuScript> initMenuScript;
    Ref<EditProfileController> profileController;
    Ref<ControlAvatars> controlAvatars;
    // The no-internet dialog and the reconnecting window, kept across scenes.
    Ref<ConnectionLostController> connectionLost;
    Ref<Node> reconnectingWindow;

    // Screen objects of the menu and lobby, registered at every menu start.
    Ref<Node> FacebookLinkButton;
    Ref<Node> dialog;
    Ref<Node> tablesCanvas;
    Ref<Node> facebookFriendsMenu;
    Ref<Node> matchPlayerObject;
    Ref<Node> backButtonMatchPlayers;
    Ref<Node> MatchPlayersCanvas;
    Ref<Image> playerAvatar;
    Ref<Text> playerName;
    Ref<Text> coinsTextMenu;
    Ref<Text> coinsTextShop;

    // Where match events go; none offline.
    std::shared_ptr<EventSender> eventSender;
    // Whether match events go out at all: a caller can skip writing their contents.
    bool sendsEvents() const { return eventSender && !isOfflineMode; }
    void sendEvent(const std::string& code, const std::string& data) const;
    void sendGameResult(const std::string& id) const;
    // Online a person's die is the server's: asked for, never drawn here.
    bool serverDrawsDice() const { return eventSender && !isOfflineMode; }
    void throwDice(int rollNumber) const;

    // Listens to the running match (the match record); none by default.
    std::shared_ptr<MatchObserver> matchObserver;

private:
    GameManager();
    static GameManager& create();
    static inline std::unique_ptr<GameManager> instance_;
};

}  // namespace kestrova
