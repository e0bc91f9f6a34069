#include "match/MatchFixture.h"
#include "session/StaticStrings.h"

using namespace kestrova;
using namespace kestrova::testing;

TEST_F(MatchFixture, TheChatButtonTogglesTheWindowAndItsLabel) {
    start({.me = "1", .opponents = {"2"}});
    Text& label = *node("ChatButton").child("Label")->get<Text>();
    EXPECT_EQ(label.text, "CHAT");
    EXPECT_FALSE(node("ChatWindow").active());
    ASSERT_TRUE(h.tap("ChatButton"));
    EXPECT_TRUE(node("ChatWindow").active());
    EXPECT_EQ(label.text, "X");
    ASSERT_TRUE(h.tap("ChatButton"));
    EXPECT_FALSE(node("ChatWindow").active());
    EXPECT_EQ(label.text, "CHAT");
    // The basic phrases in their order, and the free pack's twelve emoji.
    const auto& phrases = StaticStrings::chatMessages;
    EXPECT_EQ(node("GridView").children().size(), phrases.size());
    EXPECT_EQ(node("Phrase_0").child("Label")->get<Text>()->text, "Please don't kill");
    EXPECT_EQ(node("Phrase_17").child("Label")->get<Text>()->text, "Nice move");
    EXPECT_EQ(node("HorizontalEmojiView").children().size(), 12u);
    EXPECT_EQ(node("Emoji_11").get<Image>()->sprite, gui().emojiSprites[11]);
}

// A tap sends the phrase or emoji with the local name, closes the window and
// shows it in the local seat's own bubble; offline only the bubble shows.
TEST_F(MatchFixture, APhraseOrEmojiIsSentAndShownInTheOwnBubble) {
    for (bool online : {true, false}) {
        GameManager::recreate();
        sent = std::make_shared<SentEvents>();
        start({.me = "1", .opponents = {"2"}, .online = online});
        SCOPED_TRACE(online ? "online" : "offline");
        GameManager::Instance().nameMy = "A;nn";  // a name holding the separator travels whole
        PlayerObject& me = seat(0);
        ASSERT_TRUE(h.tap("ChatButton"));
        ASSERT_TRUE(h.tap("Phrase_15"));
        EXPECT_FALSE(node("ChatWindow").active());
        EXPECT_EQ(node("ChatButton").child("Label")->get<Text>()->text, "CHAT");
        EXPECT_TRUE(me.ChatBubble->playing());
        EXPECT_TRUE(me.ChatBubbleText->active());
        EXPECT_FALSE(me.ChatbubbleImage->active());
        EXPECT_EQ(me.ChatBubbleText->get<Text>()->text, "Hi");
        EXPECT_FALSE(seat(1).ChatBubble->playing());

        h.advance(3);
        ASSERT_TRUE(h.tap("ChatButton"));
        ASSERT_TRUE(h.tap("Emoji_3"));
        EXPECT_TRUE(me.ChatBubble->playing());
        EXPECT_FALSE(me.ChatBubbleText->active());
        EXPECT_TRUE(me.ChatbubbleImage->active());
        EXPECT_EQ(me.ChatbubbleImage->get<Image>()->sprite, gui().emojiSprites[3]);

        std::vector<std::pair<std::string, std::string>> chat;
        for (const auto& e : sent->events)
            if (e.first == "175" || e.first == "176") chat.push_back(e);
        if (online) {
            ASSERT_EQ(chat.size(), 2u);
            EXPECT_EQ(chat[0], (std::pair<std::string, std::string>{"175", "Hi;A\\;nn"}));
            EXPECT_EQ(chat[1], (std::pair<std::string, std::string>{"176", "3;A\\;nn"}));
            EXPECT_EQ(splitFields(chat[0].second), (std::vector<std::string>{"Hi", "A;nn"}));
        } else {
            EXPECT_TRUE(chat.empty());
        }
        GameManager::recreate();
    }
}
