#pragma once
// The wire format of the game server's connection, as pure functions over
// strings: Engine.IO 4 packets (one per WebSocket text frame), the Socket.IO 5
// packets inside its messages, and the server address (and an HTTP
// exchange's). Whatever arrives, a parser gives a value or an error text; it
// never throws.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrova::net {

// A parsed value, or why there is none.
template <class T>
struct Parsed {
    std::optional<T> value;
    std::string error;

    static Parsed fail(std::string why) { return Parsed{std::nullopt, std::move(why)}; }
    static Parsed ok(T v) { return Parsed{std::move(v), {}}; }
    explicit operator bool() const { return value.has_value(); }
};

// ---------------------------------------------------------------- address

struct SocketAddress {
    bool secure = false;  // wss:// (https://)
    std::string host;     // without brackets for an IPv6 literal
    std::string port;     // "80"/"443" when the address names none
    std::string target;   // "/socket.io/?EIO=4&transport=websocket", after the root's own path
};

// "http://host:port", "https://host", "ws://", "wss://", with an optional path
// the "/socket.io/" path goes under.
Parsed<SocketAddress> parseSocketAddress(std::string_view url);
// An HTTP exchange's address: "http://" or "https://", a host, a path and a
// query as given ("/" when there is none); a fragment is dropped.
Parsed<SocketAddress> parseHttpAddress(std::string_view url);

// ---------------------------------------------------------------- Engine.IO

enum class EnginePacketType : char {
    Open = '0',
    Close = '1',
    Ping = '2',
    Pong = '3',
    Message = '4',
    Upgrade = '5',
    Noop = '6',
};

struct EnginePacket {
    EnginePacketType type = EnginePacketType::Noop;
    std::string data;
};

struct EngineOpen {
    std::string sid;
    std::int64_t pingIntervalMs = 25000;
    std::int64_t pingTimeoutMs = 20000;
    std::int64_t maxPayload = 1000000;
};

Parsed<EnginePacket> parseEnginePacket(std::string_view frame);
// The open packet's data: {"sid":..,"upgrades":[..],"pingInterval":..,"pingTimeout":..,"maxPayload":..}.
Parsed<EngineOpen> parseEngineOpen(std::string_view data);
std::string encodeEnginePacket(EnginePacketType type, std::string_view data = {});

// ---------------------------------------------------------------- Socket.IO

enum class SocketPacketType : char {
    Connect = '0',
    Disconnect = '1',
    Event = '2',
    Ack = '3',
    ConnectError = '4',
    BinaryEvent = '5',
    BinaryAck = '6',
};

struct SocketPacket {
    SocketPacketType type = SocketPacketType::Event;
    std::string nsp = "/";
    int attachments = 0;  // binary packets only
    std::optional<std::uint64_t> id;
    std::string data;  // JSON text, checked to parse; "" when the packet carried none
};

// One Engine.IO message's payload: `<type>[<attachments>-][<nsp>,][<id>][<json>]`.
Parsed<SocketPacket> parseSocketPacket(std::string_view payload);

struct SocketEvent {
    std::string name;
    std::string argumentJson;  // the first argument as compact JSON text; "" when there is none
};

// An event's data: a JSON array whose first element, a string, names it.
Parsed<SocketEvent> parseSocketEvent(std::string_view data);
// The accepted connect's data: {"sid":".."}.
Parsed<std::string> parseConnectAccepted(std::string_view data);
// What a refused connect says: its "message" member (or the text it is); never empty.
std::string connectErrorMessage(std::string_view data);

// `40` with the auth object; `authJson` must be empty or a JSON object (else nothing).
std::optional<std::string> encodeConnect(std::string_view authJson);
std::string encodeDisconnect();
// `2["event","argument"]`; text that is not UTF-8 is sent with U+FFFD in its place.
std::string encodeEvent(std::string_view event, std::string_view argument);

// Deepest nesting of arrays and objects any JSON we read may have: game
// payloads are a few levels deep, and a bound keeps parsing and writing flat.
inline constexpr int kMaxJsonDepth = 64;

}  // namespace kestrova::net
