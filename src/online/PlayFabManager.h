#pragma once
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "rules/BotTable.h"

namespace kestrova {

// Starts matches: fills the opponent slots of the table being formed (from
// the game server's rooms, or with bots), and once the table is complete has
// the room's owner load the match scene. Kept across scenes.
class PlayFabManager : public Behaviour {
public:
    std::vector<std::string> avatarSprites;

    void awake() override;
    void start() override;

    // A bot move table of this device's own: 100 die values and 100 pauses,
    // each pause the number its wire text reads back as.
    rules::BotTable generateBotTable();
    // Such a table as the wire carries it: 100 die values, ";", 100 pauses.
    std::string generateBotMoves();
    // Replaces the session's bot lists; a table that cannot drive bots is
    // refused (false), leaving both lists empty so no bot acts on it.
    bool extractBotMoves(const std::string& data);
    void LoadBots();
    void AddBot(int i);
    int GetFirstFreeSlot() const;

    // Table requests and the server's room replies.
    void JoinRoomAndStartGame();
    void CreatePrivateRoom();
    void OnCreatedRoom();
    void getOpponentData(const std::string& name, int index, bool fbAvatar, int avatarIndex, const std::string& id);

    void StartGame();
    void WaitForNewPlayer();
    void startGameScene();
    void LoadGameScene();
    void StartGameWithBots();
    void StartGameWithBotsOffline();
    // Gives up the table being formed (the search's cancel, back, the lobby's
    // cancel): stops the pending start, the wait for bots and the bots still
    // to join, leaves the server's room and clears the match data.
    void CancelSearch();

    void OnEvent(const std::string& eventcode, const std::string& data);

private:
    // "180" (`commitment`) and "181": the server's commitment to the match's
    // dice seed and, at the end, the seed.
    void takeFairDice(bool commitment, const std::string& hex);
    void takeAvatars();
    // The session's bot lists and the match's referee take the table.
    void takeBotTable(rules::BotTable table);
    // Bots play from a table drawn on this device.
    void playOwnBotTable();
    // A member or a bot took slot `index`: the lobby decides what follows.
    void playerJoined(int index, const std::string& id);
    TimerHandle startScene_;
    // The owner's start waits for the server's bot move table.
    bool startWhenBotTable_ = false;
    TimerHandle botWait_;
    std::vector<TimerHandle> botJoins_;
};

}  // namespace kestrova
