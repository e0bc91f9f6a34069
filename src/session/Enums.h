#pragma once

namespace kestrova {

enum class MyGameMode : int { Classic = 0, Master = 1, Quick = 2 };
enum class MyGameType : int { TwoPlayer = 0, FourPlayer = 1, Private = 2 };

// In-match game events.
enum class EnumGame : int { DiceRoll = 50, PawnMove = 51, PawnRemove = 52 };

// In-match session events.
enum class EnumPhoton : int {
    BeginPrivateGame = 171,
    NextPlayerTurn = 172,
    StartWithBots = 173,
    StartGame = 174,
    SendChatMessage = 175,
    SendChatEmojiMessage = 176,
    AddFriend = 177,
    FinishedGame = 178,
    // A device's board hash at the end of its own seat's turn; optional, for agreement checks.
    BoardHash = 179,
};

const char* toString(MyGameMode mode);

}  // namespace kestrova
