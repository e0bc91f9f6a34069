// The phrase and emoji shops against the real reference server, which takes
// the price and records the pack.
#include <gtest/gtest.h>

#include "account/LoginFixture.h"
#include "menu/ShopItem.h"

using namespace kestrova;

namespace {

TEST(ShopPrices, ThousandsStandApartByASpace) {
    // Groups are counted from the right: 1234567 splits twice, into 1, 234 and 567, while 300 has
    // no group to split off and gets no space.
    const struct {
        std::int64_t price;
        const char* text;
    } cases[] = {{1000, "1 000"}, {5000, "5 000"}, {10000, "10 000"}, {50000, "50 000"},
                 {100000, "100 000"}, {250000, "250 000"}, {1234567, "1 234 567"}, {300, "300"}};
    for (const auto& c : cases) EXPECT_EQ(ShopItem::priceLabel(c.price), c.text) << c.price;
}

// Each test signs up its own account and enters the menu with the stored token instead of the
// login form. Two balances matter: backendCoins() asks the server, while session().coinsCount is
// the client's copy, and some tests set them apart on purpose.
class ShopWithServer : public test::LoginFixture {
protected:
    void SetUp() override {
        test::LoginFixture::SetUp();
        // The test's name makes the address, so no two tests of this suite share an account or its
        // coins.
        token_ = signUp(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "@shop.example",
                        "Shopper");
        // Both preferences have to be stored before openShop() starts the program, as the start
        // reads them to sign in.
        prefs->setString(StaticStrings::TokenKey, token_);
        prefs->setString(StaticStrings::LoggedTypeKey, StaticStrings::LoggedTypeEmail);
        openShop();
    }
    // Starts the program anew on each call, so a test can also use it as a restart. The menu
    // depends on the server's answers, hence the wait for a condition instead of a fixed time.
    void openShop() {
        start();
        ASSERT_TRUE(headless->runUntil([this] { return menuStarted(); }, 60));
        headless->advance(0.5);
        ASSERT_TRUE(tap("ShopButton"));
        headless->advance(0.5);
    }
    // Dereferences what find() returns, so the name must exist in the scene. The children are then
    // looked up from the pack's node, because names such as "BuyButton" repeat in each pack.
    Node& item(const std::string& name) { return *find(name); }
    std::string buttonOf(const std::string& name) { return item(name).find("BuyButton")->find("Label")->get<Text>()->text; }
    bool tapBuy(const std::string& name) { return headless->tap(*item(name).find("BuyButton")); }
    std::int64_t backendCoins() { return LoginFixture::backendCoins(token_); }
    GameManager& session() { return GameManager::Instance(); }

    std::string token_;
};

TEST_F(ShopWithServer, TheListsShowEveryPackWithItsNamePhrasesPricesAndPictures) {
    EXPECT_TRUE(shown("PhrasesTabPage")) << "the third tab is chosen at first";
    EXPECT_FALSE(shown("EmojiTabPage"));
    const char* names[] = {"Motivate", "Emoticons", "Cheers", "Gags", "Laughing", "Talking"};
    const char* prices[] = {"1 000", "5 000", "10 000", "50 000", "100 000", "250 000"};
    for (int i = 0; i < 6; ++i) {
        Node& pack = item("ChatPack_" + std::to_string(i));
        EXPECT_EQ(pack.find("ChatName")->get<Text>()->text, names[i]);
        EXPECT_EQ(pack.find("PriceText")->get<Text>()->text, prices[i]);
        EXPECT_EQ(buttonOf("ChatPack_" + std::to_string(i)), "BUY");
    }
    EXPECT_EQ(item("ChatPack_1").find("Bubble_3")->find("Text")->get<Text>()->text, ";D");
    ASSERT_TRUE(tap("EmojiTab"));
    headless->advance(0.2);
    EXPECT_TRUE(shown("EmojiTabPage"));
    EXPECT_FALSE(shown("PhrasesTabPage"));
    for (int p = 1; p <= 5; ++p) {
        Node& row = *item("EmojiPack_" + std::to_string(p)).find("Emoji");
        ASSERT_EQ(row.children().size(), 12u) << p;
        // Pack p shows twelve pictures from p * 12 on: pack 1 has emoji_12 to emoji_23, pack 5 has
        // emoji_60 to emoji_71. The numbers 0 to 11 belong to none of the five.
        EXPECT_EQ(row.find("Emoji_0")->get<Image>()->sprite, "emoji_" + std::to_string(p * 12));
        EXPECT_EQ(row.find("Emoji_11")->get<Image>()->sprite, "emoji_" + std::to_string(p * 12 + 11));
    }
    EXPECT_EQ(item("EmojiPack_5").find("PriceText")->get<Text>()->text, "100 000");
}

TEST_F(ShopWithServer, EqualCoinsBuyAPackThatStaysOwnedAcrossARestart) {
    const std::int64_t coins = backendCoins();
    // The test needs a balance equal to the price. A comparison that asks for more coins than the
    // price, not for at least as many, would fail here.
    ASSERT_EQ(coins, 10000);
    ASSERT_TRUE(tapBuy("ChatPack_2"));  // "Cheers", 10 000: exactly the balance
    ASSERT_TRUE(headless->runUntil([this] { return buttonOf("ChatPack_2") == "Owned"; }, 30));
    EXPECT_FALSE(item("ChatPack_2").find("BuyButton")->get<Button>()->interactable);
    EXPECT_EQ(backendCoins(), 0);
    EXPECT_EQ(session().coinsCount, 0);
    EXPECT_EQ(session().ownedChatPacks, std::vector<int>{2});

    // The next menu start knows the pack before the shop is opened (the match's chat window offers it).
    GameManager::recreate();
    start();
    ASSERT_TRUE(headless->runUntil([this] { return menuStarted(); }, 60));
    // The recreated session has lost its list, so the pack must be loaded again, and that may come
    // after the menu has started.
    ASSERT_TRUE(headless->runUntil([this] { return session().ownedChatPacks == std::vector<int>{2}; }, 30));
    openShop();
    ASSERT_TRUE(headless->runUntil([this] { return buttonOf("ChatPack_2") == "Owned"; }, 30)) << "the backend's record";
    EXPECT_EQ(buttonOf("ChatPack_1"), "BUY");
}

TEST_F(ShopWithServer, OneCoinShortShowsTheDialogAndSendsNothing) {
    // Only the client's copy is lowered. The backend still holds 10 000 and would accept a price
    // of 5 000, so its unchanged balance shows that no purchase was sent.
    session().coinsCount = 4999;
    ASSERT_TRUE(tapBuy("ChatPack_1"));  // 5 000
    headless->advance(0.5);
    EXPECT_TRUE(shown("NotEnoughCoinsDialog"));
    EXPECT_EQ(buttonOf("ChatPack_1"), "BUY");
    EXPECT_EQ(backendCoins(), 10000);
}

TEST_F(ShopWithServer, APurchaseTheBackendRefusesShowsWhyAndNeverShowsOwned) {
    // The client's own check passes with 60 000, so the request goes out and the refusal has to
    // come from the server.
    session().coinsCount = 60000;  // a stale copy: the backend holds 10 000
    ASSERT_TRUE(tapBuy("ChatPack_3"));  // 50 000
    ASSERT_TRUE(headless->runUntil([this] { return shown("ShopMessage"); }, 30));
    EXPECT_EQ(text("ShopMessage"), "You do not have enough coins");
    EXPECT_EQ(buttonOf("ChatPack_3"), "BUY");
    EXPECT_TRUE(item("ChatPack_3").find("BuyButton")->get<Button>()->interactable);
    EXPECT_EQ(backendCoins(), 10000);
    openShop();
    // An absence cannot be waited for with runUntil(), so a second passes to let a late answer
    // arrive before the label is read.
    headless->advance(1);
    EXPECT_EQ(buttonOf("ChatPack_3"), "BUY");
}

}  // namespace
