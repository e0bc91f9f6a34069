#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Services.h"

namespace kestrova {

// The game-server client: the one Socket.IO connection of the process. It
// registers the signed-in user on every (re)connection, sends the requests
// that form a table, leave it and report a finisher, relays the match's
// events, and turns the server's replies and notices into calls on the
// session, the match start, the lobby, the match and the menu's dialogs.
// Made by "MenuScene"; the first instance is kept across scenes, a later one
// makes it connect again and removes itself.
class SocketController : public Behaviour {
public:
    // The one instance of the process.
    static inline Ref<SocketController> socketController;

    // The current connection; replaced on every Connect().
    std::unique_ptr<SocketConnection> manager;
    bool isScoketConnected = false;

    SocketController() { wantsUpdate = true; }

    void start() override;
    void update(float deltaTime) override;
    double nextFrameIn() const override;
    void onDestroy() override;

    // Requests.
    void Connect();
    void afterConnect();
    void startMatchMaking();
    void createPrivateRoom();
    void joinRoom(const std::string& roomId);
    void startPrivateGame();
    void sendEvent(const std::string& eventCode, const std::string& data);
    void OnLeaveGame();
    void sendGameResult(const std::string& winnerid);
    void disconnectSocket();
    void onDiceThrow(const std::string& diceData);
    // A table given up before its request went out: the request is not sent.
    void dropWaitingRequests();

    // Replies and notices; each takes the event's first argument as JSON text.
    void OnServerConnect();
    void OnServerDisconnect(const std::string& reason);
    void OnError(const std::string& message);
    void noUserFound(const std::string& argumentJson);
    void OnGameCreated(const std::string& argumentJson);
    void OnGameCompleted(const std::string& argumentJson);
    void OnGameJoined(const std::string& argumentJson);
    void OnPlayerDisconnect(const std::string& argumentJson);
    void onEventDataReceived(const std::string& argumentJson);
    void onPrivateRoomLeave(const std::string& argumentJson);
    void onErrorRaised(const std::string& argumentJson);
    // The server gives this account's running match back (a connection that
    // came back within its grace, or a device started afresh): the match
    // scene is built from it. One that cannot be used is logged and ignored.
    void onMatchResumed(const std::string& argumentJson);

private:
    // The session's event sender while this client lives.
    class Sender;

    // A room request made while the connection is not up waits for it, up to
    // the connection's time-out; then the no-connection dialog shows.
    void whenConnected(std::function<void()> request);
    void flushWaiting();
    void showDisDialog();
    void emit(const std::string& event, const std::string& payload);
    // A relayed event (or a departure) to the receivers of the running scene,
    // now or, while this device is behind the server's turn, once it gets there.
    void deliverInTurn(const std::string& code, const std::string& data);
    // A relayed event to the receivers of the running scene (or a held departure).
    void deliver(const std::string& code, const std::string& data);
    // The event belongs to a person's turn that this device has not reached
    // yet, because it still plays a bot's turn before it; or it reports a
    // finish that a bot's move still to be played here decides; or it is a
    // departure, which the server took after the bots' turns still played here.
    static bool mustWait(const std::string& code, const std::string& data);
    // Online, the lobby of a table not yet started is open.
    static bool formingTable();

    // Connected again after a drop in a match, the server did not give the
    // match back: it cannot go on here.
    void matchNotResumed();
    void closeReconnecting();

    std::function<void()> waiting_;
    struct Held {
        std::string code, data;
        double since;
    };
    std::deque<Held> held_;
    TimerHandle waitTimeout_;
    TimerHandle reopen_;
    // A match lost with the connection waits to be given back.
    bool awaitingResume_ = false;
    // The room this device last left: given back later, it is left again.
    std::string leftRoom_;
    TimerHandle resumeWait_;
    // This connection was up before (a reconnection is not the first connect).
    bool wasConnected_ = false;
};

}  // namespace kestrova
