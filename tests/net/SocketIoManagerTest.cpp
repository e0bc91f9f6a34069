// Reconnection, its delays and the namespace connect, over in-memory
// transports, a hand-moved clock and a scripted random source.
#include "platform/net/SocketIoManager.h"

#include <gtest/gtest.h>

#include <deque>

#include "net/FakeNet.h"

using namespace kestrova;
using namespace kestrova::net;

namespace {

// Draws from a script, then `rest` forever.
struct ScriptedRandom {
    std::deque<double> draws;
    double rest = 0;
    // The returned function keeps a pointer to this object, so the object must outlive every
    // holder of it. Draws and `rest` are read at call time, so a test can change either after
    // handing the source over.
    std::function<double()> source() {
        return [this] {
            if (draws.empty()) return rest;
            const double r = draws.front();
            draws.pop_front();
            return r;
        };
    }
};

TEST(ReconnectBackoff, DelaysDoubleMoveByTheRandomDrawsAndStopAtTheMaximum) {
    struct Case {
        const char* name;
        std::vector<double> draws;  // two per delay: how far, which way
        std::vector<std::int64_t> delays;
    };
    // Each delay uses two draws. In "half up" the first gives a deviation of 0.5 * 0.5 * 1000 =
    // 250, and the second, 0.9, adds it: 1250. The limit comes after the deviation: the fourth
    // "almost all down" delay is 8000 - 3996 = 4004, still under 5000, while the fifth, 16000 -
    // 7992 = 8008, is cut to 5000.
    const Case cases[] = {
        {"no deviation", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1000, 2000, 4000, 5000, 5000}},
        {"half up", {0.5, 0.9, 0.5, 0.9, 0.5, 0.9, 0.5, 0.9}, {1250, 2500, 5000, 5000}},
        {"almost all down", {0.999, 0.1, 0.999, 0.1, 0.999, 0.1, 0.999, 0.1, 0.999, 0.1},
         {501, 1001, 2002, 4004, 5000}},
        {"the sign flips at one half", {0.2, 0.49, 0.2, 0.5}, {900, 2200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The inner braces pick the deque's iterator-range constructor, because iterators do not
        // convert to double. Each case starts with its own script and a fresh backoff.
        ScriptedRandom r{{c.draws.begin(), c.draws.end()}};
        ReconnectBackoff b(1000, 5000, 0.5, r.source());
        for (std::size_t i = 0; i < c.delays.size(); ++i) EXPECT_EQ(b.duration(), c.delays[i]) << "attempt " << i;
        // Asking for a delay is what counts as an attempt, so the count equals the number of
        // duration() calls.
        EXPECT_EQ(b.attempts(), c.delays.size());
    }
}

TEST(ReconnectBackoff, ResetsAndNeverOverflows) {
    ScriptedRandom r{{}, 0.999};
    ReconnectBackoff b(1000, 5000, 0.5, r.source());
    // 1000 doubled 54 times no longer fits in a signed 64-bit integer, so 5000 rounds go far past
    // the point where plain doubling would turn negative or zero.
    for (int i = 0; i < 5000; ++i) {
        const auto d = b.duration();
        ASSERT_GT(d, 0) << "attempt " << i;
        ASSERT_LE(d, 5000) << "attempt " << i;
    }
    EXPECT_EQ(b.duration(), 5000) << "far past the maximum a delay stays at it";
    b.reset();
    // With `rest` at 0 there is no deviation, so the delay after the reset can be compared
    // exactly. At 0.999 it would have been moved up by almost half.
    r.rest = 0;
    EXPECT_EQ(b.duration(), 1000) << "after a reset the first delay again";
    ReconnectBackoff steady(1000, 5000, 0, [] { return 0.9; });
    EXPECT_EQ(steady.duration(), 1000) << "no randomization: no deviation";
}

// The leading 0 is the engine's open packet type and the JSON after it is its data. The interval
// and the timeout add up to 45 s of silence before a connection counts as lost.
constexpr const char* kOpen = R"(0{"sid":"s","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})";

struct Heard : SocketIoManagerListener {
    std::vector<std::string> log;  // in order: "attempt", "connect", "disconnect:<reason>", "error:<message>", "event:<name>:<arg>"
    // Runs inside the manager's callback, after the entry is in the log, so a test can call back
    // into the manager from there.
    std::function<void(const std::string&)> also;
    void note(std::string s) {
        log.push_back(s);
        if (also) also(s);
    }
    void attemptStarted() override { note("attempt"); }
    void connected(const EngineOpen&) override { note("connect"); }
    void disconnected(const std::string& reason) override { note("disconnect:" + reason); }
    void connectError(const std::string& message) override { note("error:" + message); }
    void event(SocketEvent e) override { note("event:" + e.name + ":" + e.argumentJson); }
};

// The manager is declared last and so destroyed first, while the clock, the network, the random
// source and the listener it was given still exist.
struct ManagerFixture : testing::Test {
    test::FakeClock clock;
    test::FakeNetwork net;
    ScriptedRandom random{{}, 0};  // no deviation unless a test scripts one
    Heard heard;
    SocketOptions options = [] {
        SocketOptions o;
        o.authJson = R"({"token":"tok"})";
        return o;
    }();
    std::unique_ptr<SocketIoManager> manager;

    // Options are handed over at construction and the connect packet is encoded here, so a test
    // that changes `options` has to call make() again. Both dereferences require a valid address
    // and a valid auth object.
    void make() {
        manager = std::make_unique<SocketIoManager>(*parseSocketAddress("http://127.0.0.1:7").value, options,
                                                    *encodeConnect(options.authJson), net.factory(), clock,
                                                    random.source(), heard);
    }
    // The server's side of a good handshake on the newest transport.
    void handshake() {
        // The order matters: the transport opens, the engine's open packet arrives, and only then
        // does the namespace accept. "40" is an engine message (4) holding a socket connect packet
        // (0).
        net.last().accept();
        net.last().deliver(kOpen);
        net.last().deliver("40{\"sid\":\"n1\"}");
    }
    void SetUp() override { make(); }
};

TEST_F(ManagerFixture, ConnectsWithTheAuthObjectAndCarriesEventsBothWays) {
    manager->open();
    ASSERT_EQ(net.wires.size(), 1u);
    EXPECT_EQ(net.last().address.port, "7");
    net.last().accept();
    EXPECT_FALSE(manager->send(encodeEvent("early", "x"))) << "dropped before the namespace accepts";
    net.last().deliver(kOpen);
    // Comparing the whole list also shows that the early event was discarded, not queued: the
    // connect packet is the only thing sent.
    EXPECT_EQ(net.last().sent, (std::vector<std::string>{R"(40{"token":"tok"})"}));
    net.last().deliver("40{\"sid\":\"n1\"}");
    EXPECT_TRUE(manager->connected());
    net.last().deliver(R"(42["gameCreated",{"gameObject":{"roomId":"R"}}])");
    // This frame and the next two are well formed but not for the listener: an event of another
    // namespace, an ack with id 1, and a binary event announcing one attachment. They must neither
    // reach the log nor end the connection.
    net.last().deliver(R"(42/other,["elsewhere",1])");
    net.last().deliver(R"(431["ack"])");
    net.last().deliver(R"(451-["bin",{"_placeholder":true,"num":0}])");
    EXPECT_TRUE(manager->send(encodeEvent("afterConnect", R"({"user_id":"1"})")));
    // The argument travels as a JSON string, not as an object, hence the escaped quotes.
    EXPECT_EQ(net.last().sent.back(), R"(42["afterConnect","{\"user_id\":\"1\"}"])");
    EXPECT_EQ(heard.log, (std::vector<std::string>{"attempt", "connect", R"(event:gameCreated:{"gameObject":{"roomId":"R"}})"}));
    manager->open();
    EXPECT_EQ(net.wires.size(), 1u) << "open() on an open connection does nothing";
}

TEST_F(ManagerFixture, ALostConnectionComesBackAfterTheBackoffDelays) {
    // The deviation is 0.5 * 0.5 * 1000 = 250, and 0.9 is at or above one half, so it is added.
    // The script is then empty and later delays fall back to `rest`, which is 0.
    random.draws = {0.5, 0.9};  // the first delay: 1000 + 250
    manager->open();
    handshake();
    net.last().drop("transport close");
    EXPECT_EQ(heard.log.back(), "disconnect:transport close");
    EXPECT_FALSE(manager->connected());
    // One millisecond short of the delay nothing may happen yet. This step and the next pin the
    // attempt to exactly 1250 ms.
    clock.advance(1249);
    EXPECT_EQ(net.wires.size(), 1u);
    clock.advance(1);
    ASSERT_EQ(net.wires.size(), 2u) << "the reconnection attempt at 1250 ms";
    // Attempts that fail grow the delay: 2000, then 4000 (no deviation from here).
    net.last().drop("transport error");
    clock.advance(1999);
    EXPECT_EQ(net.wires.size(), 2u);
    clock.advance(1);
    ASSERT_EQ(net.wires.size(), 3u);
    net.last().drop("transport error");
    clock.advance(4000);
    ASSERT_EQ(net.wires.size(), 4u);
    handshake();
    EXPECT_TRUE(manager->connected());
    // A success resets the delays.
    net.last().drop("transport close");
    clock.advance(1000);
    EXPECT_EQ(net.wires.size(), 5u);
    // A transport that fails before the namespace accepts is reported as an error, and one lost
    // after that as a disconnect. Both lead to another attempt.
    EXPECT_EQ(heard.log, (std::vector<std::string>{"attempt", "connect", "disconnect:transport close", "attempt",
                                                   "error:transport error", "attempt", "error:transport error",
                                                   "attempt", "connect", "disconnect:transport close", "attempt"}));
}

TEST_F(ManagerFixture, NoReconnectionAfterARefusalADisconnectByTheServerOrClose) {
    struct Case {
        const char* name;
        std::function<void(ManagerFixture&)> act;
        const char* told;  // "" when the listener hears nothing
        // Everything the client wrote on the case's first transport, in order. "41" is the socket
        // disconnect and "1" the engine close.
        std::vector<std::string> lastSent;
    };
    const std::vector<Case> cases = {
        {"refused connect",
         [](ManagerFixture& f) {
             f.net.last().accept();
             f.net.last().deliver(kOpen);
             f.net.last().deliver(R"(44{"message":"not authorized"})");
         },
         "error:not authorized",
         {R"(40{"token":"tok"})", "1"}},
        {"disconnect by the server",
         [](ManagerFixture& f) {
             f.handshake();
             // The server has already ended the namespace, so the client does not answer with a
             // "41" of its own and sends only the engine close.
             f.net.last().deliver("41");
         },
         "disconnect:io server disconnect",
         {R"(40{"token":"tok"})", "1"}},
        {"close while connected",
         [](ManagerFixture& f) {
             f.handshake();
             f.manager->close();
         },
         "",
         {R"(40{"token":"tok"})", "41", "1"}},
        {"close while connecting",
         [](ManagerFixture& f) {
             // The transport is up but the engine's open packet has not come, so close() writes
             // nothing and just closes the transport.
             f.net.last().accept();
             f.manager->close();
         },
         "",
         {}},
        {"close while waiting to reconnect",
         [](ManagerFixture& f) {
             f.handshake();
             f.net.last().drop();
             // The drop itself was rightly reported as a disconnect. Removing that entry leaves
             // only what close() might add for the check below.
             f.heard.log.pop_back();
             f.manager->close();
         },
         "",
         {R"(40{"token":"tok"})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the list makes front() and back() refer to this case's transports alone. The
        // previous round ended with close(), so its manager starts nothing more.
        net.wires.clear();
        heard.log.clear();
        make();
        manager->open();
        c.act(*this);
        if (c.told[0]) {
            EXPECT_EQ(heard.log.back(), c.told);
        } else {
            for (const auto& line : heard.log)
                EXPECT_TRUE(line == "attempt" || line == "connect") << line << ": a deliberate close is not told";
        }
        EXPECT_EQ(net.wires.front()->sent, c.lastSent);
        EXPECT_TRUE(net.wires.back()->closed);
        EXPECT_FALSE(manager->connected());
        EXPECT_FALSE(manager->active());
        const std::size_t made = net.wires.size();
        // Two minutes is far longer than the delays seen here, so a reconnection still scheduled
        // would show up as a new transport.
        clock.advance(120000);
        EXPECT_EQ(net.wires.size(), made) << "no attempt follows";
        // A fresh open() tries again.
        manager->open();
        EXPECT_EQ(net.wires.size(), made + 1);
        manager->close();
    }
}

TEST_F(ManagerFixture, AnAttemptTimesOutUpToTheNamespacesAccept) {
    manager->open();
    net.last().accept();
    net.last().deliver(kOpen);  // the engine is open, the namespace never answers
    // The engine's open packet does not stop the attempt's timer. Only the namespace's accept
    // does, so the 20 s run from open().
    clock.advance(19999);
    EXPECT_EQ(heard.log, (std::vector<std::string>{"attempt"}));
    clock.advance(1);
    EXPECT_EQ(heard.log.back(), "error:timeout");
    EXPECT_TRUE(net.wires[0]->closed);
    clock.advance(1000);
    ASSERT_EQ(net.wires.size(), 2u);
    handshake();
    // No ping arrives, so the connection is lost at 45 s and retried 1 s later. That attempt is
    // then 14 s old, short of its own 20 s timeout, which is why "attempt" is the last entry.
    clock.advance(60000);  // ping timeout: 45 s
    EXPECT_EQ(heard.log.back(), "attempt") << "the connection was lost to the ping timeout and is tried again";
    EXPECT_NE(std::find(heard.log.begin(), heard.log.end(), "disconnect:ping timeout"), heard.log.end());
}

TEST_F(ManagerFixture, WhatTheServerSendsWrongEndsTheConnectionAsAParseError) {
    // In order: an empty message, an unknown packet type, an event cut short, an event that is no
    // array, a connect answer that is no object, and one without a sid.
    const char* bad[] = {"4", "49", "42[\"a\"", "42{}", "40[]", "40{}"};
    for (const char* frame : bad) {
        SCOPED_TRACE(frame);
        net.wires.clear();
        heard.log.clear();
        make();
        manager->open();
        net.last().accept();
        net.last().deliver(kOpen);
        // Frames starting with "40" are tried as the answer to the connect itself, so they fail
        // the attempt with an error. The others need an accepted namespace first and end it with a
        // disconnect.
        const bool accepting = std::string(frame).rfind("40", 0) == 0;
        if (!accepting) net.last().deliver("40{\"sid\":\"n1\"}");
        net.last().deliver(frame);
        EXPECT_EQ(heard.log.back().rfind(accepting ? "error:parse error" : "disconnect:parse error", 0), 0u)
            << heard.log.back();
        EXPECT_TRUE(net.last().closed);
        clock.advance(1000);
        EXPECT_EQ(net.wires.size(), 2u) << "and is tried again";
    }
}

TEST_F(ManagerFixture, AttemptsStopAtTheirLimit) {
    options.reconnectionAttempts = 2;
    make();
    manager->open();
    for (int i = 0; i < 3; ++i) {
        net.last().drop("transport error");
        // 10 s covers each delay (1000, then 2000) but leaves the new attempt short of its 20 s
        // timeout, so only drop() makes it fail. The transports go 1, 2, 3, and the third drop
        // adds none.
        clock.advance(10000);
    }
    EXPECT_EQ(net.wires.size(), 3u) << "the first attempt and two reconnections";
    EXPECT_FALSE(manager->active());
    options.reconnection = false;
    net.wires.clear();
    make();
    manager->open();
    net.last().drop("transport error");
    clock.advance(10000);
    EXPECT_EQ(net.wires.size(), 1u);
}

TEST_F(ManagerFixture, TheListenerMayCloseFromInsideACallback) {
    // Only events and disconnects close the manager. Closing on "connect" as well would end the
    // handshake before the event could be delivered.
    heard.also = [this](const std::string& what) {
        if (what.rfind("event:", 0) == 0 || what.rfind("disconnect:", 0) == 0) manager->close();
    };
    manager->open();
    handshake();
    net.last().deliver(R"(42["bye"])");
    EXPECT_FALSE(manager->active());
    manager->open();
    handshake();
    // The listener closes while being told of the loss, so no reconnection may be scheduled after
    // the callback returns. The two transports are one for each open().
    net.last().drop();
    clock.advance(60000);
    EXPECT_EQ(net.wires.size(), 2u);
}

}  // namespace
