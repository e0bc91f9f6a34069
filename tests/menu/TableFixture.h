#pragma once
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "menu/MenuFixture.h"

namespace kestrova::testing {

// "MenuScene" as a signed-in player finds it, with the kept session objects:
// the table screen, the lobby and what they send.
class TableFixture : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        session().UserID = "17";
        session().nameMy = "Ada";
        session().avatarMy = "avatar_4";
        session().coinsCount = 100000;
    }

    // The menu with the session objects the start-up scene leaves.
    void openTables() {
        openMenu();
        ensureSessionObjects(engine());
        headless->settle();
    }
    FakeSocket& socket() { return sockets->current(); }
    void connect() {
        socket().accept();
        headless->settle();
    }
    void serverSays(const std::string& event, const std::string& argument) {
        socket().serverEvent(event, argument);
        headless->settle();
    }
    // Opens the table screen of a menu button ("TwoPlayerMenuButton", ...).
    void openTableScreen(const std::string& menuButton) {
        tap(menuButton);
        ASSERT_TRUE(shown("GameConfigurationScreen"));
    }
};

// A room list as the game server sends it, the owner first; each member as
// {id, nick name, avatar index}.
struct Member {
    const char* id;
    const char* nick;
    const char* avatar;
};
inline std::string roomList(const std::string& roomId, std::initializer_list<Member> members) {
    nlohmann::json players = nlohmann::json::array();
    for (const Member& m : members)
        players.push_back({{"id", m.id}, {"player_detail", {{{"nick_name", m.nick}, {"avatar", m.avatar}}}}});
    return nlohmann::json{{"gameObject", {{"roomId", roomId}, {"players", players}}}}.dump();
}

}  // namespace kestrova::testing
