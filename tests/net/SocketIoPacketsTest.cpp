// The wire strings of the game server's connection, both ways.
#include "platform/net/SocketIoPackets.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

using namespace kestrova::net;

namespace {

// The defaults let a refused address be written as just the URL and false. The fields after `ok`
// are not compared for those rows.
struct AddressCase {
    const char* url;
    bool ok;
    bool secure = false;
    const char* host = "";
    const char* port = "";
    const char* target = "";
};

TEST(SocketIoPackets, ServerAddresses) {
    // The accepted rows show the default ports (80, or 443 when secure), IPv6 brackets stripped
    // from the host, and a base path kept in front of the fixed target. The refused ones include
    // ports outside 1 to 65535, an IPv6 host without brackets, user info, a query, a fragment, and
    // spaces or line breaks.
    const AddressCase cases[] = {
        {"http://127.0.0.1:8080", true, false, "127.0.0.1", "8080", "/socket.io/?EIO=4&transport=websocket"},
        {"http://game.example.com", true, false, "game.example.com", "80", "/socket.io/?EIO=4&transport=websocket"},
        {"https://game.example.com", true, true, "game.example.com", "443", "/socket.io/?EIO=4&transport=websocket"},
        {"wss://h:9443/", true, true, "h", "9443", "/socket.io/?EIO=4&transport=websocket"},
        {"ws://h:1/base/", true, false, "h", "1", "/base/socket.io/?EIO=4&transport=websocket"},
        {"http://[::1]:8080", true, false, "::1", "8080", "/socket.io/?EIO=4&transport=websocket"},
        {"https://[2001:db8::2]", true, true, "2001:db8::2", "443", "/socket.io/?EIO=4&transport=websocket"},
        {"ftp://h", false},
        {"h:8080", false},
        {"", false},
        {"http://", false},
        {"http://:80", false},
        {"http://h:", false},
        {"http://h:0", false},
        {"http://h:65536", false},
        {"http://h:80x", false},
        {"http://h:-1", false},
        {"http://::1:80", false},
        {"http://[::1", false},
        {"http://[::1]x", false},
        {"http://user:pw@h", false},
        {"http://h/?a=1", false},
        {"http://h#x", false},
        {"http://h/a b", false},
        {"http://h\r\nX: y/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto a = parseSocketAddress(c.url);
        // ASSERT leaves the whole test on a mismatch, which keeps the lines below from
        // dereferencing an empty value.
        ASSERT_EQ(a.value.has_value(), c.ok) << a.error;
        if (!c.ok) {
            EXPECT_FALSE(a.error.empty());
            continue;
        }
        EXPECT_EQ(a.value->secure, c.secure);
        EXPECT_EQ(a.value->host, c.host);
        EXPECT_EQ(a.value->port, c.port);
        EXPECT_EQ(a.value->target, c.target);
    }
}

TEST(SocketIoPackets, EnginePacketsAndTheOpenPacket) {
    struct Case {
        const char* frame;
        bool ok;
        EnginePacketType type = EnginePacketType::Noop;
        const char* data = "";
    };
    // Only the first character is the engine's type. "442[\"a\"]" is a message whose data is
    // 42[\"a\"], and the second 4 is left for the next parser. "7" is just past the last type, and
    // "/" is the character just before "0" in ASCII.
    const Case cases[] = {
        {"2", true, EnginePacketType::Ping},
        {"3", true, EnginePacketType::Pong},
        {"1", true, EnginePacketType::Close},
        {"6", true, EnginePacketType::Noop},
        {"2probe", true, EnginePacketType::Ping, "probe"},
        {"442[\"a\"]", true, EnginePacketType::Message, "42[\"a\"]"},
        {"0{\"sid\":\"x\"}", true, EnginePacketType::Open, "{\"sid\":\"x\"}"},
        {"", false},
        {"7", false},
        {"x", false},
        {"/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const auto p = parseEnginePacket(c.frame);
        ASSERT_EQ(p.value.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(p.value->type, c.type);
        EXPECT_EQ(p.value->data, c.data);
        // Holds for each accepted row because the parser keeps everything after the type character
        // unchanged.
        EXPECT_EQ(encodeEnginePacket(c.type, c.data), c.frame) << "encodes back to the same frame";
    }

    const auto open = parseEngineOpen(
        R"({"sid":"lv_VI97HAXpY6yYWAAAC","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");
    ASSERT_TRUE(open) << open.error;
    EXPECT_EQ(open.value->sid, "lv_VI97HAXpY6yYWAAAC");
    EXPECT_EQ(open.value->pingIntervalMs, 25000);
    EXPECT_EQ(open.value->pingTimeoutMs, 20000);
    EXPECT_EQ(open.value->maxPayload, 1000000);
    // Neither `upgrades` nor `maxPayload` is present, and both may be missing. The sid and the two
    // ping times may not.
    const auto older = parseEngineOpen(R"({"sid":"s","pingInterval":300,"pingTimeout":200})");
    ASSERT_TRUE(older) << older.error;
    EXPECT_EQ(older.value->maxPayload, 1000000) << "no maxPayload: the 1 MB default";

    // A missing `maxPayload` gets the default, but one that is present must be a positive number:
    // 0 and null are errors. The ping times must be positive integers in range, so a fraction, a
    // quoted number, 1e300 and a value past 64 bits are all refused.
    const char* badOpens[] = {
        "",
        "[]",
        "{",
        R"({"pingInterval":1,"pingTimeout":1})",
        R"({"sid":"","pingInterval":1,"pingTimeout":1})",
        R"({"sid":7,"pingInterval":1,"pingTimeout":1})",
        R"({"sid":"s","pingTimeout":1})",
        R"({"sid":"s","pingInterval":0,"pingTimeout":1})",
        R"({"sid":"s","pingInterval":-5,"pingTimeout":1})",
        R"({"sid":"s","pingInterval":1.5,"pingTimeout":1})",
        R"({"sid":"s","pingInterval":"25000","pingTimeout":1})",
        R"({"sid":"s","pingInterval":1e300,"pingTimeout":1})",
        R"({"sid":"s","pingInterval":99999999999999999999,"pingTimeout":1})",
        R"({"sid":"s","pingInterval":1,"pingTimeout":-1})",
        R"({"sid":"s","pingInterval":1,"pingTimeout":1,"maxPayload":0})",
        R"({"sid":"s","pingInterval":1,"pingTimeout":1,"maxPayload":null})",
    };
    for (const char* bad : badOpens) {
        SCOPED_TRACE(bad);
        const auto p = parseEngineOpen(bad);
        EXPECT_FALSE(p);
        EXPECT_FALSE(p.error.empty());
    }
}

TEST(SocketIoPackets, SocketPacketsAsTheServerSendsThem) {
    struct Case {
        const char* payload;
        SocketPacketType type;
        const char* nsp;
        // Empty when the packet has no id, which is different from an id of 0.
        std::optional<std::uint64_t> id;
        const char* data;
        int attachments = 0;
    };
    // The parts come in a fixed order: type, attachment count ended by "-", namespace ended by
    // ",", id, data. "62-/a,3[]" is thus type 6 with 2 attachments, namespace /a, id 3 and data
    // []. Without a namespace it is "/", so "212[\"a\"]" is an event with id 12.
    const Case cases[] = {
        {"0{\"sid\":\"abc\"}", SocketPacketType::Connect, "/", {}, "{\"sid\":\"abc\"}"},
        {"0/admin,{\"sid\":\"abc\"}", SocketPacketType::Connect, "/admin", {}, "{\"sid\":\"abc\"}"},
        {"1", SocketPacketType::Disconnect, "/", {}, ""},
        {"1/admin,", SocketPacketType::Disconnect, "/admin", {}, ""},
        {"2[\"gameCreated\",{\"gameObject\":{}}]", SocketPacketType::Event, "/", {}, "[\"gameCreated\",{\"gameObject\":{}}]"},
        {"212[\"a\"]", SocketPacketType::Event, "/", 12, "[\"a\"]"},
        {"2/chat,7[\"a\",1]", SocketPacketType::Event, "/chat", 7, "[\"a\",1]"},
        {"31[]", SocketPacketType::Ack, "/", 1, "[]"},
        {"3/admin,5[\"ok\"]", SocketPacketType::Ack, "/admin", 5, "[\"ok\"]"},
        {"4{\"message\":\"not authorized\"}", SocketPacketType::ConnectError, "/", {}, "{\"message\":\"not authorized\"}"},
        {"4\"old style\"", SocketPacketType::ConnectError, "/", {}, "\"old style\""},
        {"51-[\"up\",{\"_placeholder\":true,\"num\":0}]", SocketPacketType::BinaryEvent, "/", {}, "[\"up\",{\"_placeholder\":true,\"num\":0}]", 1},
        {"62-/a,3[]", SocketPacketType::BinaryAck, "/a", 3, "[]", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const auto p = parseSocketPacket(c.payload);
        ASSERT_TRUE(p) << p.error;
        EXPECT_EQ(p.value->type, c.type);
        EXPECT_EQ(p.value->nsp, c.nsp);
        EXPECT_EQ(p.value->id, c.id);
        EXPECT_EQ(p.value->data, c.data);
        // Only the announced count is checked. The attachments themselves are not part of this
        // text.
        EXPECT_EQ(p.value->attachments, c.attachments);
    }
}

TEST(SocketIoPackets, MalformedSocketPacketsAreErrors) {
    // Some rows break a rule of their packet type and others are broken JSON or numbers. In
    // "599999999999-" the count is 99999999999, which is too large for a 32-bit integer.
    const char* bad[] = {
        "",
        "7",
        "x[]",
        "2",                            // an event without arguments
        "2[]",                          // no name
        "2[1,2]",                       // a name that is no string
        "2{\"a\":1}",                   // not an array
        "2[\"a\"",                      // cut short
        "2[\"a\"]x",                    // trailing bytes
        "2[\"a\",]",
        "3",                            // an ack without arguments
        "3{}",
        "0[]",                          // connect data must be an object
        "0\"sid\"",
        "1{}",                          // a disconnect carries nothing
        "4[1]",
        "5[\"a\"]",                     // binary without its count
        "5x-[\"a\"]",
        "5-[\"a\"]",
        "599999999999-[\"a\"]",
        "299999999999999999999999[\"a\"]",  // an id past 64 bits
        "07{\"sid\":\"a\"}",           // an id on a connect
        "2[\"a\",\"\xff\"]",            // not UTF-8
    };
    for (const char* payload : bad) {
        SCOPED_TRACE(payload);
        const auto p = parseSocketPacket(payload);
        EXPECT_FALSE(p);
        // A refusal has to carry a reason as well as lack a value.
        EXPECT_FALSE(p.error.empty());
    }
    // Deep nesting is refused before any parser recurses into it.
    const std::string deep = "2[\"a\"," + std::string(100000, '[') + std::string(100000, ']') + "]";
    EXPECT_FALSE(parseSocketPacket(deep));
    // Inside the event's own array this makes 61 levels, which must still pass, so the nesting
    // limit lies somewhere between that and the depth refused above.
    const std::string fine = "2[\"a\"," + std::string(60, '[') + std::string(60, ']') + "]";
    EXPECT_TRUE(parseSocketPacket(fine));
}

TEST(SocketIoPackets, EventsHandTheirFirstArgumentOnAsJsonText) {
    struct Case {
        const char* data;
        const char* name;
        const char* argument;
    };
    const Case cases[] = {
        {"[\"noUserFound\"]", "noUserFound", ""},
        {"[\"gameCreated\",{\"gameObject\":{\"roomId\":\"AB\"}}]", "gameCreated", "{\"gameObject\":{\"roomId\":\"AB\"}}"},
        {"[ \"spaced\" , { \"a\" : [ 1 , 2 ] } ]", "spaced", "{\"a\":[1,2]}"},
        {"[\"two\",\"first\",\"second\"]", "two", "\"first\""},
        {"[\"n\",12.5]", "n", "12.5"},
        {"[\"u\",\"\\u00e9\\n\"]", "u", "\"\xc3\xa9\\n\""},
        {"[\"nil\",null]", "nil", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const auto e = parseSocketEvent(c.data);
        ASSERT_TRUE(e) << e.error;
        EXPECT_EQ(e.value->name, c.name);
        EXPECT_EQ(e.value->argumentJson, c.argument);
    }
    // An event needs a string as its first element, so an empty array, a number in that place and
    // empty text are all refused.
    EXPECT_FALSE(parseSocketEvent("[]"));
    EXPECT_FALSE(parseSocketEvent("[3]"));
    EXPECT_FALSE(parseSocketEvent(""));
}

TEST(SocketIoPackets, ConnectAcceptedAndRefused) {
    EXPECT_EQ(parseConnectAccepted("{\"sid\":\"xyz\"}").value, "xyz");
    // The accept must be an object with a string sid. Empty data, a missing sid and a numeric one
    // are errors.
    EXPECT_FALSE(parseConnectAccepted(""));
    EXPECT_FALSE(parseConnectAccepted("{}"));
    EXPECT_FALSE(parseConnectAccepted("{\"sid\":1}"));
    EXPECT_EQ(connectErrorMessage("{\"message\":\"not authorized\",\"data\":{\"x\":1}}"), "not authorized");
    EXPECT_EQ(connectErrorMessage("\"Invalid namespace\""), "Invalid namespace");
    // When no usable text is found, because the message is no string, is empty or the data is
    // missing, a fixed sentence stands in, so the caller always has something to show.
    EXPECT_EQ(connectErrorMessage("{\"message\":3}"), "the server refused the connection");
    EXPECT_EQ(connectErrorMessage(""), "the server refused the connection");
    EXPECT_EQ(connectErrorMessage("\"\""), "the server refused the connection");
    EXPECT_EQ(connectErrorMessage("{\"message\":\"\"}"), "the server refused the connection");
}

TEST(SocketIoPackets, WhatTheClientSends) {
    // Without an auth object the packet is the bare type digit.
    EXPECT_EQ(encodeConnect(""), "0");
    EXPECT_EQ(encodeConnect("{\"token\":\"abc\"}"), "0{\"token\":\"abc\"}");
    // The auth text is parsed and rewritten compactly, so the spaces around and inside it do not
    // reach the wire.
    EXPECT_EQ(encodeConnect(" { \"token\" : \"abc\" } "), "0{\"token\":\"abc\"}");
    // Auth that is no object, or that does not parse, gives no packet at all. Callers must check
    // the result before using it.
    EXPECT_EQ(encodeConnect("[1]"), std::nullopt);
    EXPECT_EQ(encodeConnect("{\"token\":"), std::nullopt);
    EXPECT_EQ(encodeDisconnect(), "1");
    EXPECT_EQ(encodeEvent("afterConnect", "{\"user_id\":\"7\"}"), R"(2["afterConnect","{\"user_id\":\"7\"}"])");
    // Backslash, line break and quotes are escaped, while valid UTF-8 such as \xc3\xa9 goes out as
    // it is.
    EXPECT_EQ(encodeEvent("eventData", "a\\b\n\"c\" \xc3\xa9"), "2[\"eventData\",\"a\\\\b\\n\\\"c\\\" \xc3\xa9\"]");
    // The explicit length of 3 keeps the zero byte in the string. Built from the literal alone, it
    // would end after "x".
    EXPECT_EQ(encodeEvent("e", std::string("x\0y", 3)), "2[\"e\",\"x\\u0000y\"]");
    // A byte that is not UTF-8 is replaced and does not make the encoding fail, so the event is
    // still sent.
    EXPECT_EQ(encodeEvent("e", "bad \xff"), "2[\"e\",\"bad \xef\xbf\xbd\"]") << "not UTF-8: U+FFFD in its place";

    // What is sent reads back as sent.
    const auto back = parseSocketPacket(encodeEvent("eventData", "{\"eventCode\":\"50\",\"data\":\"6\"}"));
    ASSERT_TRUE(back);
    const auto event = parseSocketEvent(back.value->data);
    ASSERT_TRUE(event);
    EXPECT_EQ(event.value->name, "eventData");
    // argumentJson holds a JSON string literal, so one parse gives back the text that was sent.
    // The comparison is with that string, not with the object written inside it, which would need
    // a second parse.
    EXPECT_EQ(nlohmann::json::parse(event.value->argumentJson), "{\"eventCode\":\"50\",\"data\":\"6\"}");
}

}  // namespace
