#pragma once
#include <array>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

// The lobby: the waiting screen between the table screen and the match. It
// shows up to three opponent positions (position i is opponent slot i of the
// session), fills one as a member or a bot joins and frees it as a member
// leaves, shows and shares a private room's code, offers the start button of
// the room's creator, and decides on the room's owner that the table is
// complete. Registers itself as the session's `controlAvatars`.
class ControlAvatars : public Behaviour {
public:
    static constexpr int kPositions = 3;
    static constexpr double kCloseDelay = 3.0;
    static inline const std::string kFetchingText = "Fetching...";
    static inline const std::string kRoomClosedText = "The room's owner left, so the room is closed.";
    static inline const std::string kSearchingText = "Looking for players...";
    static inline const std::string kInviteText = "Share the code with your friends";
    static inline const std::string kWaitForOwnerText = "Waiting for the room's owner to start";
    static inline const std::string kBotsText = "Your opponents take their seats...";
    static inline const std::string kStartingText = "Everyone is here! The match starts...";
    static inline const std::string kLeavingText = "Leaving the table...";

    // Screen objects supplied by the scene.
    Ref<Node> matchPlayersCanvas;
    std::array<Ref<Node>, kPositions> OppoAvatar;
    std::array<Ref<Image>, kPositions> OppoAvatarImage;
    std::array<Ref<Text>, kPositions> OppoAvatarName;
    std::array<Ref<Node>, kPositions> OppoProgressBar;
    std::array<Ref<Node>, kPositions> InviteToJoinButtons;
    Ref<Node> RoomIDObject;
    Ref<Text> RoomIDText;
    Ref<Button> startButtonPrivate;
    Ref<Node> CancelButton;
    Ref<Node> cancelGameButton;
    std::string playerJoin = "player_joined";
    std::string playerLeft = "player_left";
    Ref<Node> FailedToJoinRoomWindow;
    Ref<Text> FailedToJoinRoomText;
    // The header's title: the kind of table.
    Ref<Text> titleText;
    // What the lobby is waiting for, in a line under the header.
    Ref<Text> statusText;
    // The table's entry fee ("Free match" offline), where no room code is shown.
    Ref<Node> stakePanel;
    Ref<Text> stakeText;
    // Told on the room's remaining members when its owner left before the start.
    Ref<Node> RoomClosedWindow;

    void awake() override;

    // Prepares the lobby for a new table and shows it.
    void reset();
    // A member or a bot took opponent slot `index`; may start the match.
    void PlayerJoined(int index, const std::string& id);
    // A member left the room before its match: its slot is emptied and the
    // count goes down by one. When it was the room's owner (setRoomOwner),
    // the room is closed and the lobby closes with a short message.
    void PlayerDisconnected(const std::string& id);
    // Empties the position of `id` without counting: the caller has counted
    // the room's members already (a member list that no longer names it).
    void freePosition(const std::string& id);
    // The room's owner as the game server lists it (first of the room's members).
    void setRoomOwner(const std::string& id);
    const std::string& roomOwnerID() const { return roomOwnerID_; }
    void updateRoomID(const std::string& id);
    void setCancelButton();
    void ShareCode();
    void StartGamePrivate();
    // The search's cancel: the search ends at once; the lobby goes 3 s later.
    void cancelMatching();
    void ShowJoinFailed(const std::string& error);

    // Is this device creating a private room (shows the code and invitations)?
    static bool creatingPrivateRoom();

private:
    int positionOf(const std::string& id) const;
    void emptyPosition(int index);
    void setStartUsable(bool usable);
    void closeRoom();
    void setStatus(const std::string& text);

    std::string roomOwnerID_;
    bool closing_ = false;  // cancelled or closed: joins and leaves change nothing
    TimerHandle close_;
};

}  // namespace kestrova
