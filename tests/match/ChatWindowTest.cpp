/*
 * Drives the chat window of a started match through taps, then checks the nodes, the local seat's
 * bubble and the log of sent events. The packs an account owns are put into GameManager before the
 * match starts, and the window's pages are expected to follow from them. Phrases and emoji are
 * numbered across pages, and a page out of view still exists as nodes, so a test turns to a page
 * before tapping on it. Where a test runs several setups it recreates GameManager around each, so
 * that nothing owned or renamed carries over.
 */
#include "match/MatchFixture.h"
#include "session/StaticStrings.h"

using namespace kestrova;
using namespace kestrova::testing;

TEST_F(MatchFixture, TheChatButtonTogglesTheWindowAndItsLabel) {
    start({.me = "1", .opponents = {"2"}});
    // The reference is taken once, before the taps, so both taps must change this same Text in
    // place.
    Text& label = *node("ChatButton").child("Label")->get<Text>();
    EXPECT_EQ(label.text, "CHAT");
    EXPECT_FALSE(node("ChatWindow").active());
    ASSERT_TRUE(h.tap("ChatButton"));
    EXPECT_TRUE(node("ChatWindow").active());
    EXPECT_EQ(label.text, "X");
    ASSERT_TRUE(h.tap("ChatButton"));
    EXPECT_FALSE(node("ChatWindow").active());
    EXPECT_EQ(label.text, "CHAT");
}

// The button must have a "Label" child that holds a Text, since the result of neither lookup is
// tested here.
std::string phraseOf(Node& button) { return button.child("Label")->get<Text>()->text; }

// Every phrase, the basic ones first and then pack by pack, eighteen to a
// page; the free emoji pack and the packs the account owns, a pack to a page.
TEST_F(MatchFixture, TheChatWindowOffersTheBasicPhrasesThePacksBoughtAndTheEmojiPacksOwned) {
    for (const std::vector<int>& owned : {std::vector<int>{}, std::vector<int>{4, 2, 4, 9}}) {
        GameManager::recreate();
        GameManager::Instance().ownedEmojiPacks = owned;
        // Every phrase pack bought, or none: bought phrases are offered after the basic ones.
        GameManager::Instance().ownedChatPacks = owned.empty() ? std::vector<int>{} : std::vector<int>{5, 0, 1, 2, 3, 4};
        start({.me = "1", .opponents = {"2"}});
        SCOPED_TRACE(owned.size());
        ASSERT_TRUE(h.tap("ChatButton"));
        int phrases = 0;
        // Hidden pages count too: eighteen basic phrases and 36 from the six packs make 54, three
        // full pages.
        for (const auto& page : node("GridView").children()) phrases += static_cast<int>(page->children().size());
        EXPECT_EQ(phraseOf(node("Phrase_0")), "Please don't kill");
        EXPECT_EQ(phraseOf(node("Phrase_17")), "Nice move");
        if (owned.empty()) {
            EXPECT_EQ(phrases, 18) << "the packs are not bought: only the basic phrases";
            // Phrases of a pack that is not bought have no node at all, rather than a hidden one.
            EXPECT_EQ(h.engine().find("Phrase_18"), nullptr);
            EXPECT_FALSE(node("PhrasePager").active()) << "one page needs no turning";
        } else {
            EXPECT_EQ(phrases, 54);
            EXPECT_EQ(phraseOf(node("Phrase_18")), "Never give up");
            EXPECT_EQ(phraseOf(node("Phrase_27")), ";D");
            EXPECT_EQ(phraseOf(node("Phrase_53")), "Of course");
            // Page by page, wrapping both ways.
            EXPECT_TRUE(node("Phrase_0").activeInHierarchy());
            EXPECT_FALSE(node("Phrase_18").activeInHierarchy());
            // Both pagers have a child named "Previous", so page buttons are reached through their
            // pager and not by name alone.
            ASSERT_TRUE(h.tap(*node("PhrasePager").child("Next")));
            EXPECT_TRUE(node("Phrase_18").activeInHierarchy());
            EXPECT_FALSE(node("Phrase_0").activeInHierarchy());
            EXPECT_EQ(node("PhrasePager").child("Page")->get<Text>()->text, "2 / 3");
            // From page 2 the first tap leads to page 1 and the second wraps round to page 3.
            ASSERT_TRUE(h.tap(*node("PhrasePager").child("Previous")));
            ASSERT_TRUE(h.tap(*node("PhrasePager").child("Previous")));
            EXPECT_TRUE(node("Phrase_53").activeInHierarchy());
            EXPECT_EQ(node("PhrasePager").child("Page")->get<Text>()->text, "3 / 3");
        }

        // Pack 0 always; owned packs once each, in pack order (a pack the shop does not have is none).
        Node& emoji = node("HorizontalEmojiView");
        // Of 4, 2, 4, 9 the repeated 4 and the unknown 9 fall away, which leaves pages 0, 2 and 4.
        EXPECT_EQ(emoji.children().size(), owned.empty() ? 1u : 3u);
        EXPECT_EQ(node("EmojiPage_0").children().size(), 12u);
        EXPECT_EQ(node("Emoji_11").get<Image>()->sprite, gui().emojiSprites[11]);
        EXPECT_EQ(node("EmojiPager").active(), !owned.empty());
        if (!owned.empty()) {
            EXPECT_EQ(emoji.children()[1]->name(), "EmojiPage_2");
            EXPECT_EQ(emoji.children()[2]->name(), "EmojiPage_4");
            // Going back from the first page wraps to the last, pack 4. With twelve emoji to a
            // pack its first is number 4 * 12 = 48, the same index as in emojiSprites.
            ASSERT_TRUE(h.tap(*node("EmojiPager").child("Previous")));
            ASSERT_TRUE(node("Emoji_48").activeInHierarchy());
            EXPECT_EQ(node("Emoji_48").get<Image>()->sprite, gui().emojiSprites[48]);
            ASSERT_TRUE(h.tap("Emoji_48"));
            // An emoji travels as its number under "176", while a phrase travels as its text under
            // "175".
            EXPECT_EQ(sent->events.back(), (std::pair<std::string, std::string>{"176", "48;P1"}));
        }
        GameManager::recreate();
    }
}

TEST_F(MatchFixture, ABoughtPhrasePackFollowsTheBasicPhrasesAlone) {
    GameManager::Instance().ownedChatPacks = {3};  // "Gags"
    start({.me = "1", .opponents = {"2"}});
    ASSERT_TRUE(h.tap("ChatButton"));
    EXPECT_EQ(phraseOf(node("Phrase_18")), "OMG");
    EXPECT_EQ(phraseOf(node("Phrase_23")), "YOLO");
    EXPECT_EQ(h.engine().find("Phrase_24"), nullptr);
    // Phrase_18 is the first phrase of the second page, so the page has to be turned before the
    // tap.
    ASSERT_TRUE(h.tap(*node("PhrasePager").child("Next")));
    ASSERT_TRUE(h.tap("Phrase_18"));
    EXPECT_EQ(sent->events.back(), (std::pair<std::string, std::string>{"175", "OMG;P1"}));
}

// A tap sends the phrase or emoji with the local name, closes the window and
// shows it in the local seat's own bubble; offline only the bubble shows.
TEST_F(MatchFixture, APhraseOrEmojiIsSentAndShownInTheOwnBubble) {
    for (bool online : {true, false}) {
        GameManager::recreate();
        // A new log for each pass: the offline pass expects no chat events, and those of the
        // online pass would still be in the old one.
        sent = std::make_shared<SentEvents>();
        start({.me = "1", .opponents = {"2"}, .online = online});
        SCOPED_TRACE(online ? "online" : "offline");
        // Set after the start, so the messages below also show that the name is not fixed when the
        // match begins.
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
        // Text and image share one bubble, so the emoji has to hide the text left by the phrase
        // before it.
        EXPECT_FALSE(me.ChatBubbleText->active());
        EXPECT_TRUE(me.ChatbubbleImage->active());
        EXPECT_EQ(me.ChatbubbleImage->get<Image>()->sprite, gui().emojiSprites[3]);

        std::vector<std::pair<std::string, std::string>> chat;
        // The log is not limited to chat, so the two chat codes are picked out in the order they
        // were sent.
        for (const auto& e : sent->events)
            if (e.first == "175" || e.first == "176") chat.push_back(e);
        if (online) {
            ASSERT_EQ(chat.size(), 2u);
            // The semicolon inside the name is escaped with one backslash, so splitting gives two
            // fields and not three.
            EXPECT_EQ(chat[0], (std::pair<std::string, std::string>{"175", "Hi;A\\;nn"}));
            EXPECT_EQ(chat[1], (std::pair<std::string, std::string>{"176", "3;A\\;nn"}));
            EXPECT_EQ(splitFields(chat[0].second), (std::vector<std::string>{"Hi", "A;nn"}));
        } else {
            EXPECT_TRUE(chat.empty());
        }
        GameManager::recreate();
    }
}
