#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace kestrova {

// The app's fixed texts, amounts and stored-preference key names, in one place.
struct StaticStrings {
    // Stored preference keys. The five "Enable..." switches store 1 for off,
    // 0 (or nothing) for on.
    static inline const std::string SoundsKey = "EnableSounds";
    static inline const std::string VibrationsKey = "EnableVibrations";
    static inline const std::string NotificationsKey = "EnableNotifications";
    static inline const std::string FriendsRequestesKey = "EnableFriendsRequestes";
    static inline const std::string PrivateRoomKey = "EnablePrivateRoomRequestes";
    static inline const std::string LoggedTypeKey = "LoggedType";
    static inline const std::string TokenKey = "Token";
    static inline const std::string FacebookIdKey = "fbID";
    static inline const std::string LastFreeTurnTimeTicksKey = "LastFreeTurnTimeTicks";
    // The guest account's id and device secret (owner-only file, like the token).
    static inline const std::string GuestIdKey = "GuestID";
    static inline const std::string GuestSecretKey = "GuestSecret";
    // Removed by the sign-out clean-up; nothing writes them.
    static inline const std::string EmailKey = "Email";
    static inline const std::string UserIdKey = "UserID";
    static inline const std::string IdKey = "ID";
    static inline const std::string PasswordKey = "Password";
    static inline const std::string UserNameKey = "UserName";

    // Values of "LoggedType". Only "Email", "Facebook" and "Guest" are written.
    static inline const std::string LoggedTypeEmail = "Email";
    static inline const std::string LoggedTypeFacebook = "Facebook";
    static inline const std::string LoggedTypeGuest = "Guest";
    static inline const std::string LoggedTypeEmailAccount = "EmailAccount";

    // Messages of the login screen.
    static inline const std::string ServerTimeOutMessage = "Server time out!!";
    static inline const std::string InvalidInputMessage = "Invalid input specified";
    // The forgotten-password dialog: a code comes from the server's host (no mail is sent).
    static inline const std::string PasswordResetMessage =
        "Ask the server's host for a one-time code, then enter it here with a new password of 6 or more characters.";
    static inline const std::string PasswordResettingMessage = "Setting the new password...";
    static inline const std::string FacebookNotConfiguredMessage = "Facebook login is not set up in this build";
    // The preferences folder takes no file: nothing of this start is kept.
    static inline const std::string PreferencesNotSavedMessage =
        "Settings cannot be saved on this device: you will have to sign in again at the next start";
    static inline const std::string GuestNotKeptMessage =
        "A guest account cannot be kept on this device, as nothing can be saved here: sign in by e-mail instead";

    // Coins shown beside the Facebook and guest buttons.
    static constexpr std::int64_t initCoinsCountFacebook = 0;
    static constexpr std::int64_t initCoinsCountGuest = 0;

    // The main menu's rewards and switches.
    static constexpr std::int64_t CoinsForLinkToFacebook = 0;
    static constexpr std::int64_t rewardForVideoAd = 0;
    static constexpr std::int64_t rewardCoinsForFriendInvite = 0;
    static constexpr bool isFourPlayerModeEnabled = true;
    static constexpr bool hideCoinsTabInShop = false;

    // The bids of the table screen, lowest first, and how the screen writes them.
    static constexpr std::array<int, 8> bidValues{500, 2000, 10000, 50000, 250000, 1000000, 2000000, 5000000};
    static inline const std::array<std::string, 8> bidValuesStrings{"500", "2000", "10k", "50k",
                                                                    "250k", "1M", "2M", "5M"};

    // The room-code invitation: the first message, the code, the second
    // message and the store page of this package.
    static inline const std::string SharePrivateLinkMessage = "Join me in Kestrova. My PRIVATE ROOM CODE is:";
    static inline const std::string SharePrivateLinkMessage2 = "Download Kestrova from:";
    static inline const std::string AndroidPackageName = "com.olvarin.kestrova";

    // The chat window's basic phrases, offered in this order.
    static inline const std::array<std::string, 18> chatMessages{
        "Please don't kill", "Play Fast", "I will eat you", "You are good", "Well played", "Today is your day",
        "Hehehe", "Unlucky", "Thanks", "Yeah", "Remove Blockade", "Good Game",
        "Oops", "Today is my day", "All the best", "Hi", "Hello", "Nice move"};

    // Seconds an online table's owner waits for players before bots take the empty seats.
    static constexpr float WaitTimeUntilStartWithBots = 15;

    // The free-spin reminder.
    static inline const std::string notificationTitle = "Kestrova";
    static inline const std::string notificationMessage = "Get your FREE fortune spin!";

    // The shop: six phrase packs, pack by pack, and the emoji packs 1 to 5
    // (entry i of emojisPrices is pack i + 1's price; pack 0 is free).
    static inline const std::array<std::string, 6> chatNames{"Motivate", "Emoticons", "Cheers",
                                                             "Gags",     "Laughing",  "Talking"};
    static constexpr std::array<std::int64_t, 6> chatPrices{1000, 5000, 10000, 50000, 100000, 250000};
    static inline const std::array<std::array<std::string, 6>, 6> chatMessagesExtended{{
        {"Never give up", "You can do it", "I know you have it in you!", "You play like a pro!", "You can win now!",
         "You're great!"},
        {":)", ":(", ":o", ";D", ":P", ":|"},
        {"Keep it going", "Go opponents!", "Fabulastic", "You're awesome", "Best shot ever", "That was amazing"},
        {"OMG", "LOL", "ROFL", "O'RLY?!", "CYA", "YOLO"},
        {"Hahaha!!!", "Ho ho ho!!!", "Mwhahahaa", "Jejeje", "Booooo!", "Muuuuuuuhhh!"},
        {"Yes", "No", "I don't know", "Maybe", "Definitely", "Of course"},
    }};
    static constexpr std::array<std::int64_t, 5> emojisPrices{1000, 5000, 10000, 50000, 100000};
    static constexpr int emojiPerPack = 12;
    static constexpr int emojiPacksCount = 6;
};

}  // namespace kestrova
