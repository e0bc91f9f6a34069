// The Engine.IO session over an in-memory transport and a hand-moved clock.
#include "platform/net/EngineIoSession.h"

#include <gtest/gtest.h>

#include "net/FakeNet.h"

using namespace kestrova;
using namespace kestrova::net;

namespace {

// Runs the session against a server the tests play by hand. FakeNetwork makes the transport and
// keeps its FakeWire, through which frames are delivered and sent ones read back; Heard collects
// what the session tells its listener, and FakeClock fires the ping timer only when advanced. The
// session must be opened first, as that gives the wire its listener. Then comes this open packet:
// the type digit 0 and JSON whose pingInterval 300 and pingTimeout 200 add up to the 500 ms of
// silence that end a session.
constexpr const char* kOpen = R"(0{"sid":"s1","upgrades":[],"pingInterval":300,"pingTimeout":200,"maxPayload":1000})";

struct Heard : EngineIoSessionListener {
    std::vector<EngineOpen> opens;
    std::vector<std::string> messages;
    std::vector<std::string> closes;
    void sessionOpened(const EngineOpen& open) override { opens.push_back(open); }
    void sessionMessage(std::string payload) override { messages.push_back(std::move(payload)); }
    void sessionClosed(const std::string& reason, const std::string&) override { closes.push_back(reason); }
};

struct SessionFixture : testing::Test {
    test::FakeClock clock;
    test::FakeNetwork net;
    Heard heard;
    // Declared last so that it is destroyed first, while the clock, network and listener it refers
    // to still exist. Calling the factory here also makes the wire, so wire() works even before
    // open().
    std::unique_ptr<EngineIoSession> session = std::make_unique<EngineIoSession>(net.factory()(), clock, heard);
    test::FakeWire& wire() { return net.last(); }

    void openSession() {
        session->open(*parseSocketAddress("http://127.0.0.1:9").value);
        wire().accept();
        wire().deliver(kOpen);
    }
};

TEST_F(SessionFixture, OpensWithTheServersOpenPacketAndCarriesMessages) {
    session->open(*parseSocketAddress("http://127.0.0.1:9/root").value);
    EXPECT_EQ(wire().address.target, "/root/socket.io/?EIO=4&transport=websocket");
    wire().accept();
    // This message is lost, not held back: the sent frames compared below contain only the later
    // one.
    session->send("40");
    EXPECT_TRUE(wire().sent.empty()) << "nothing goes out before the open packet";
    EXPECT_TRUE(heard.opens.empty());
    wire().deliver(kOpen);
    ASSERT_EQ(heard.opens.size(), 1u);
    EXPECT_EQ(heard.opens[0].sid, "s1");
    EXPECT_EQ(heard.opens[0].maxPayload, 1000);
    EXPECT_TRUE(session->opened());

    // The session adds and strips the message digit 4: "40{...}" goes out as "440{...}", and
    // "42[...]" is heard as "2[...]".
    session->send("40{\"token\":\"t\"}");
    wire().deliver("42[\"a\",1]");
    // Once open, a "6" or a "3" is passed over: no reply, no message to the listener, no close.
    wire().deliver("6");
    wire().deliver("3");
    EXPECT_EQ(wire().sent, (std::vector<std::string>{"440{\"token\":\"t\"}"}));
    EXPECT_EQ(heard.messages, (std::vector<std::string>{"2[\"a\",1]"}));
    EXPECT_TRUE(heard.closes.empty());
}

TEST_F(SessionFixture, AnswersPingsAndLosesTheLineWhenTheyStop) {
    openSession();
    // Pings just inside pingInterval + pingTimeout keep it up.
    for (int i = 0; i < 5; ++i) {
        // Each ping starts the 500 ms anew, so steps of 499 never reach the limit, though the five
        // add up to 2495 ms.
        clock.advance(499);
        wire().deliver("2");
    }
    EXPECT_EQ(wire().sent, std::vector<std::string>(5, "3"));
    EXPECT_TRUE(heard.closes.empty());
    clock.advance(499);
    EXPECT_TRUE(heard.closes.empty());
    // This is the 500th millisecond since the last ping; reaching the limit is enough, it need not
    // be passed.
    clock.advance(1);
    EXPECT_EQ(heard.closes, (std::vector<std::string>{"ping timeout"}));
    EXPECT_TRUE(wire().closed);
    EXPECT_FALSE(session->opened());
    clock.advance(10000);
    EXPECT_EQ(heard.closes.size(), 1u) << "told once";
}

TEST_F(SessionFixture, TheOpenPacketStartsThePingClock) {
    session->open(*parseSocketAddress("http://h:9").value);
    wire().accept();
    // Had the count begun at open() or accept(), this silence would be 200 times the limit.
    clock.advance(100000);
    EXPECT_TRUE(heard.closes.empty()) << "before the open packet the manager's time-out watches";
    wire().deliver(kOpen);
    clock.advance(500);
    EXPECT_EQ(heard.closes, (std::vector<std::string>{"ping timeout"}));
}

TEST_F(SessionFixture, EndsOnAParseErrorAClosePacketOrALostLine) {
    struct Case {
        const char* frame;  // nullptr: the line drops
        const char* reason;
        // When false, the open packet is left out and the frame is the first the session gets: a
        // "2" is answered once open but is a parse error before.
        bool opened = true;
    };
    const Case cases[] = {
        {"", "parse error"},
        {"9", "parse error"},
        {kOpen, "parse error"},  // a second open packet
        {"1", "transport close"},
        {nullptr, "transport close"},
        {"2", "parse error", false},
        {"4x", "parse error", false},
        {"0{\"sid\":\"s\"}", "parse error", false},  // no ping figures
        {"0[", "parse error", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame ? c.frame : "(dropped)");
        // Listener, network and session are new for each case, so one case's ending cannot count
        // in the next; only the clock is the fixture's.
        Heard h;
        test::FakeNetwork n;
        EngineIoSession s(n.factory()(), clock, h);
        s.open(*parseSocketAddress("http://h:9").value);
        n.last().accept();
        if (c.opened) n.last().deliver(kOpen);
        if (c.frame) n.last().deliver(c.frame);
        else n.last().drop();
        EXPECT_EQ(h.closes, (std::vector<std::string>{c.reason}));
        EXPECT_TRUE(n.last().closed);
        // Goes through given because the wire clears its listener on closing and deliver() would
        // stop there. This way the late call reaches the session itself, which has to ignore it.
        n.last().given->transportMessage("42[\"late\"]");
        n.last().given->transportClosed("transport error", "");
        EXPECT_TRUE(h.messages.empty()) << "nothing after the end";
        EXPECT_EQ(h.closes.size(), 1u);
    }
}

TEST_F(SessionFixture, ClosingSaysGoodbyeAndTellsNobody) {
    openSession();
    session->close();
    // The goodbye must be sent before the transport closes, as a closed FakeTransport records no
    // frames.
    EXPECT_EQ(wire().sent, (std::vector<std::string>{"1"}));
    EXPECT_TRUE(wire().closed);
    clock.advance(100000);
    EXPECT_TRUE(heard.closes.empty());
    EXPECT_EQ(clock.pending(), 0u) << "the ping timer went with it";
    session->send("42[\"x\"]");
    EXPECT_EQ(wire().sent.size(), 1u);
}

TEST_F(SessionFixture, TheListenerMayDropTheSessionWhenTold) {
    struct Dropper : EngineIoSessionListener {
        std::unique_ptr<EngineIoSession>* owner = nullptr;
        int closes = 0;
        void sessionOpened(const EngineOpen&) override {}
        void sessionMessage(std::string) override {}
        void sessionClosed(const std::string&, const std::string&) override {
            ++closes;
            // Destroys the session inside its own call to the listener, so the session must not
            // touch its members once sessionClosed returns. FakeClock has removed the timer's
            // entry before running it.
            owner->reset();
        }
    } dropper;
    test::FakeNetwork n;
    auto s = std::make_unique<EngineIoSession>(n.factory()(), clock, dropper);
    dropper.owner = &s;
    s->open(*parseSocketAddress("http://h:9").value);
    // There is no accept() here: the open packet alone starts the ping clock that ends the session
    // 500 ms later.
    n.last().deliver(kOpen);
    clock.advance(500);
    EXPECT_EQ(dropper.closes, 1);
    EXPECT_EQ(s, nullptr);
}

}  // namespace
