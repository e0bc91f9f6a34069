// The Socket.IO client against the real reference server on 127.0.0.1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "account/ReferenceServer.h"
#include "net/MainQueue.h"
#include "net/ServerAccounts.h"
#include "platform/headless/HeadlessEngine.h"
#include "platform/net/BeastHttpClient.h"
#include "platform/net/SocketIoFactory.h"

using namespace kestrova;
using nlohmann::json;

namespace {

using Account = test::ServerAccount;

Account signUp(const std::string& apiUrl, const std::string& name) {
    net::BeastHttpClient http;
    return test::signUp(http, apiUrl, name);
}

// What one connection heard, in order.
struct Heard {
    int connects = 0;
    std::vector<std::string> disconnects, errors;
    std::vector<std::pair<std::string, std::string>> events;
    int holds = 0;  // background work begun and not yet ended
    int holdsBegun = 0;

    void attach(SocketConnection& c, const std::vector<std::string>& names) {
        c.onConnect([this] { ++connects; });
        c.onDisconnect([this](const std::string& reason) { disconnects.push_back(reason); });
        c.onError([this](const std::string& message) { errors.push_back(message); });
        for (const auto& name : names)
            c.on(name, [this, name](const std::string& arg) { events.emplace_back(name, arg); });
    }
    SocketOptions options(const Account& a) {
        SocketOptions o;
        o.authJson = a.authJson();
        o.beginBackgroundWork = [this] { ++holds, ++holdsBegun; };
        o.endBackgroundWork = [this] { --holds; };
        return o;
    }
    std::optional<json> last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->first == name) return json::parse(it->second);
        return std::nullopt;
    }
};

class ScratchDir {
public:
    ScratchDir() {
        char tmpl[] = "/tmp/kestrova-socket-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string portOf(const std::string& socketUrl) { return socketUrl.substr(socketUrl.rfind(':') + 1); }

}  // namespace

// Two accounts meet in a private room over the client: connect with the
// token, "afterConnect", an event each way through the room; then the server
// goes and comes back on the same port, and the client reconnects by itself.
TEST(SocketIoServer, RelaysInARoomAndReconnectsAfterTheServerComesBack) {
    ScratchDir dir;
    const std::map<std::string, std::string> settings{{"KESTROVA_DB", dir.file("db.sqlite")}};
    std::optional<test::ReferenceServer> server(std::in_place, settings);
    const std::string url = server->socketUrl();
    const Account alice = signUp(server->apiUrl(), "alice"), bob = signUp(server->apiUrl(), "bob");

    test::MainQueue main;
    net::SocketIoFactory factory;
    Heard a, b;
    auto ca = factory.create(url, a.options(alice), main.poster());
    auto cb = factory.create(url, b.options(bob), main.poster());
    a.attach(*ca, {"gameCreated", "gameJoined", "eventData_lisner", "noUserFound"});
    b.attach(*cb, {"gameCreated", "gameJoined", "eventData_lisner", "noUserFound"});
    EXPECT_FALSE(ca->emit("afterConnect", "{}")) << "nothing is sent before the connection is up";
    ca->open();
    cb->open();
    EXPECT_EQ(a.holds, 1) << "an attempt in flight holds the virtual clock";
    ASSERT_TRUE(main.runUntil([&] { return a.connects == 1 && b.connects == 1; }, 10)) << testing::PrintToString(a.errors);
    EXPECT_TRUE(ca->connected());
    EXPECT_EQ(a.holds, 0) << "a connection that is up holds nothing";
    EXPECT_TRUE(ca->emit("afterConnect", json{{"user_id", alice.id}}.dump()));
    EXPECT_TRUE(cb->emit("afterConnect", json{{"user_id", bob.id}}.dump()));

    ASSERT_TRUE(ca->emit("privateRoom", json{{"user_id", alice.id}, {"bid_amount", "100"}}.dump()));
    ASSERT_TRUE(main.runUntil([&] { return a.last("gameCreated").has_value(); }, 10));
    const std::string code = a.last("gameCreated")->at("gameObject").at("roomId").get<std::string>();
    ASSERT_TRUE(cb->emit("joinRoom", json{{"user_id", bob.id}, {"game_id", code}}.dump()));
    ASSERT_TRUE(main.runUntil([&] { return a.last("gameJoined") && b.last("gameJoined"); }, 10));
    EXPECT_EQ(b.last("gameJoined")->at("gameObject").at("players").size(), 2u);

    // Both ways, with text that needs escaping on the wire.
    const std::string chat = "hi \"bob\" \\ \xc3\xa9";
    ASSERT_TRUE(ca->emit("eventData", json{{"eventCode", "175"}, {"data", chat}, {"game_id", code}}.dump()));
    ASSERT_TRUE(main.runUntil([&] { return b.last("eventData_lisner").has_value(); }, 10));
    EXPECT_EQ(*b.last("eventData_lisner"), (json{{"eventCode", "175"}, {"data", chat}}));
    ASSERT_TRUE(cb->emit("eventData", json{{"eventCode", "175"}, {"data", "back"}, {"game_id", code}}.dump()));
    ASSERT_TRUE(main.runUntil([&] { return a.last("eventData_lisner").has_value(); }, 10));
    EXPECT_EQ(a.last("eventData_lisner")->at("data"), "back");
    EXPECT_FALSE(a.last("noUserFound") || b.last("noUserFound"));

    // The server goes without a word: a lost connection, then attempts that
    // fail while it is away.
    const std::string port = portOf(url);
    server->crash();
    server.reset();
    ASSERT_TRUE(main.runUntil([&] { return a.disconnects.size() == 1 && b.disconnects.size() == 1; }, 10));
    EXPECT_EQ(a.disconnects[0], "transport close");
    EXPECT_FALSE(ca->connected());
    EXPECT_FALSE(ca->emit("eventData", "{}"));
    ASSERT_TRUE(main.runUntil([&] { return !a.errors.empty(); }, 10)) << "a failed reconnection attempt is reported";
    EXPECT_EQ(a.holds, 0) << "a failed attempt ends its hold";

    // It comes back on the same port with the same accounts: the client is in again, unasked.
    auto again = settings;
    again["PORT"] = port;
    server.emplace(again);
    ASSERT_TRUE(main.runUntil([&] { return a.connects == 2 && b.connects == 2; }, 15));
    EXPECT_TRUE(ca->connected());
    EXPECT_EQ(a.holds, 0);
    EXPECT_GE(a.holdsBegun, 3) << "open(), a failed attempt and the last one each held the clock";
    EXPECT_TRUE(ca->emit("afterConnect", json{{"user_id", alice.id}}.dump()));

    // A deliberate close: told once, and no reconnection follows.
    ca->close();
    EXPECT_FALSE(ca->connected());
    main.runFor(0.3);
    EXPECT_EQ(a.disconnects.back(), "io client disconnect");
    main.runFor(1.6);
    EXPECT_EQ(a.connects, 2);
    EXPECT_EQ(a.disconnects.size(), 2u);
}

// A connection without a valid token is let in and told "noUserFound"; the
// server then ends it, and the client does not reconnect on its own.
TEST(SocketIoServer, AnUnknownTokenHearsNoUserFoundAndIsNotRetried) {
    test::ReferenceServer server;
    test::MainQueue main;
    net::SocketIoFactory factory;
    Heard h;
    auto c = factory.create(server.socketUrl(), h.options(Account{"not-a-token", "1"}), main.poster());
    h.attach(*c, {"noUserFound"});
    c->open();
    ASSERT_TRUE(main.runUntil([&] { return h.connects == 1; }, 10));
    c->emit("afterConnect", json{{"user_id", "1"}}.dump());
    ASSERT_TRUE(main.runUntil([&] { return h.last("noUserFound").has_value(); }, 10));
    ASSERT_TRUE(main.runUntil([&] { return !h.disconnects.empty(); }, 10));
    EXPECT_EQ(h.disconnects[0], "io server disconnect");
    main.runFor(1.5);
    EXPECT_EQ(h.connects, 1);
    EXPECT_TRUE(h.errors.empty());
}

// Nothing reaches the main thread for a connection that has gone, and its
// going does not wait for the network.
TEST(SocketIoServer, NoCallbackAfterTheConnectionIsDestroyed) {
    test::ReferenceServer server;
    const Account acc = signUp(server.apiUrl(), "carol");
    test::MainQueue main;
    net::SocketIoFactory factory;
    int calls = 0;
    Heard h;
    auto c = factory.create(server.socketUrl(), h.options(acc), main.poster());
    c->onConnect([&] { ++calls; });
    c->onError([&](const std::string&) { ++calls; });
    c->open();
    c.reset();  // before the handshake could finish
    EXPECT_EQ(h.holds, 0) << "a destroyed connection ends its hold";
    main.runFor(1.0);
    EXPECT_EQ(calls, 0);
}

// An address the client cannot use fails the attempt with a clear message.
TEST(SocketIoServer, ABadAddressIsAnErrorNotACrash) {
    test::MainQueue main;
    net::SocketIoFactory factory;
    Heard h;
    auto c = factory.create("ftp://example.com", h.options(Account{"t", "1"}), main.poster());
    h.attach(*c, {});
    c->open();
    ASSERT_TRUE(main.runUntil([&] { return !h.errors.empty(); }, 5));
    EXPECT_NE(h.errors[0].find("http://"), std::string::npos) << h.errors[0];
    EXPECT_EQ(h.holds, 0);
}

// wss:// and https:// through a TLS terminator in front of the server: the
// certificate is checked against the trusted store (here one file, named as
// OpenSSL reads it from SSL_CERT_FILE) and against the host the address names.
TEST(SocketIoServer, SecureConnectionsCheckTheCertificateAndTheHostName) {
    ScratchDir dir;
    const auto makeCert = [&](const std::string& name) {
        const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost"
                                " -addext subjectAltName=DNS:localhost -keyout " + dir.file(name + ".key") +
                                " -out " + dir.file(name + ".pem") + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make a certificate";
    };
    makeCert("server");
    makeCert("stranger");
    test::ReferenceServer server;
    test::ReferenceServer proxy({{"TARGET", server.address()}, {"TLS_KEY", dir.file("server.key")},
                                 {"TLS_CERT", dir.file("server.pem")}},
                                "tests/net/tls-proxy.mjs");
    const std::string port = portOf(proxy.socketUrl());
    const Account acc = signUp(server.apiUrl(), "dave");

    struct Case {
        const char* name;
        std::string url;
        std::string trusted;
        bool connects;
    };
    const Case cases[] = {
        {"trusted certificate for the host", "https://localhost:" + port, dir.file("server.pem"), true},
        {"wss:// spelled out", "wss://localhost:" + port, dir.file("server.pem"), true},
        {"a certificate nobody vouches for", "https://localhost:" + port, dir.file("stranger.pem"), false},
        {"trusted, but for another host", "https://127.0.0.1:" + port, dir.file("server.pem"), false},
    };
    const char* before = std::getenv("SSL_CERT_FILE");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("SSL_CERT_FILE", c.trusted.c_str(), 1);
        test::MainQueue main;
        net::SocketIoFactory factory;  // its TLS context reads the store anew
        Heard h;
        SocketOptions options = h.options(acc);
        options.reconnection = false;
        auto conn = factory.create(c.url, options, main.poster());
        h.attach(*conn, {});
        conn->open();
        ASSERT_TRUE(main.runUntil([&] { return h.connects > 0 || !h.errors.empty(); }, 10));
        if (c.connects) {
            EXPECT_EQ(h.connects, 1) << testing::PrintToString(h.errors);
            EXPECT_TRUE(conn->emit("afterConnect", json{{"user_id", acc.id}}.dump()));
        } else {
            EXPECT_EQ(h.connects, 0);
            ASSERT_EQ(h.errors.size(), 1u);
            EXPECT_NE(h.errors[0].find("certificate verify failed"), std::string::npos) << h.errors[0];
        }

        // The same checks for the REST API's exchanges through the same door.
        net::BeastHttpClient http;  // its TLS context reads the store anew
        HttpRequest me;
        me.url = "https" + c.url.substr(c.url.find(':')) + "/api/v1/users/auth/me";
        me.headers = {{"Authorization", acc.token}};
        if (c.connects) {
            EXPECT_EQ(http.perform(me).status, 200);
        } else {
            try {
                http.perform(me);
                ADD_FAILURE() << "an exchange went through";
            } catch (const HttpError& e) {
                EXPECT_NE(std::string(e.what()).find("certificate verify failed"), std::string::npos) << e.what();
            }
        }
    }
    if (saved) setenv("SSL_CERT_FILE", saved->c_str(), 1);
    else unsetenv("SSL_CERT_FILE");
}

// A connection keeps its I/O thread: it may outlive the factory that made
// it, and both may go in the middle of a handshake.
TEST(SocketIoServer, ConnectionsOutliveTheirFactoryAndMayGoMidHandshake) {
    test::ReferenceServer server;
    const Account acc = signUp(server.apiUrl(), "erin");
    test::MainQueue main;
    Heard h;
    auto factory = std::make_unique<net::SocketIoFactory>();
    auto c = factory->create(server.socketUrl(), h.options(acc), main.poster());
    h.attach(*c, {"noUserFound"});
    factory.reset();
    c->open();
    ASSERT_TRUE(main.runUntil([&] { return h.connects == 1; }, 10));
    EXPECT_TRUE(c->emit("afterConnect", json{{"user_id", acc.id}}.dump()));
    c.reset();

    for (int i = 0; i < 20; ++i) {
        Heard quick;
        auto f = std::make_unique<net::SocketIoFactory>();
        auto q = f->create(server.socketUrl(), quick.options(acc), main.poster());
        q->open();
        // Let some get further into the handshake than others.
        main.runFor(0.001 * i);
        if (i % 2) f.reset();
        q.reset();
        f.reset();
        EXPECT_EQ(quick.holds, 0);
    }
    main.runFor(0.2);
    EXPECT_EQ(h.connects, 1) << "nothing more reached the first connection's handlers";
}

// On the headless engine, through Engine::sockets(): game time stands while
// the handshake is out on the network, and runs freely once the connection is
// up and idle.
TEST(SocketIoServer, AHeadlessClockWaitsForTheHandshakeOnly) {
    test::ReferenceServer server;
    const Account acc = signUp(server.apiUrl(), "frank");
    HeadlessEngine h;
    Engine& engine = h.engine();
    SocketOptions options;
    options.authJson = acc.authJson();
    options.beginBackgroundWork = [&engine] { engine.beginBackgroundWork(); };
    options.endBackgroundWork = [&engine] { engine.endBackgroundWork(); };
    auto c = engine.sockets().create(server.socketUrl(), options, [&engine](std::function<void()> fn) { engine.post(std::move(fn)); });
    bool up = false;
    c->onConnect([&] { up = true; });
    c->open();
    EXPECT_EQ(engine.backgroundWork(), 1);
    ASSERT_TRUE(h.runUntil([&] { return up; }, 600));
    EXPECT_LT(engine.time(), 1.0) << "the virtual clock did not jump ahead during the handshake";
    EXPECT_EQ(engine.backgroundWork(), 0);
    const double before = engine.time();
    h.advance(3600);
    EXPECT_GE(engine.time(), before + 3600) << "an idle connection holds nothing back";
    EXPECT_TRUE(c->connected());
}
