/*
 * Turns server addresses, Engine.IO frames and Socket.IO packets from text into checked
 * structures, and builds the outgoing packets. A received frame is peeled in layers:
 * parseEnginePacket() takes off the first type digit, parseSocketPacket() reads the next header
 * and checks the data's shape, and the last functions pull the event, session id or error message
 * out of that data. Failures come back as an error text or an empty optional. JSON is parsed
 * without exceptions and only after its nesting depth has been checked.
 */
#include "platform/net/SocketIoPackets.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

namespace kestrova::net {

using nlohmann::json;

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Nesting depth of the arrays and objects in a JSON text (strings skipped);
// the parser checks the rest.
bool nestingWithin(std::string_view text, int maxDepth) {
    // For [[1]] the depth reaches 2. Stray closing brackets can take it below zero; such text
    // passes here and is refused by the parser.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string and brackets after
            // it are not counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') --depth;
    }
    return true;
}

// The JSON text parsed, or discarded (is_discarded()) when it is not JSON or too deep.
json parseJson(std::string_view text) {
    if (!nestingWithin(text, kMaxJsonDepth)) return json(json::value_t::discarded);
    // The last argument turns exceptions off: bad text gives a discarded value, for which
    // is_object(), is_array() and is_string() are all false.
    return json::parse(text.begin(), text.end(), nullptr, false);
}

// Compact output. Invalid UTF-8 is replaced instead of making dump() throw.
std::string dumpJson(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// A whole number within [0, max] from a JSON number.
std::optional<std::int64_t> wholeNumber(const json& j, std::int64_t max) {
    // The parser stores whole numbers without a minus sign as unsigned, so this case comes first.
    // Comparing as unsigned keeps values above the signed range from turning negative. A number
    // such as 25.0 is stored as floating point and is refused.
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(max)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < 0 || v > max) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- address

namespace {

// The scheme and the authority of an address, into `a` (all but its target);
// what follows the authority is left in `rest`. `websocket`: ws:// and wss://
// are taken too.
std::string readRoot(std::string_view url, bool websocket, SocketAddress& a, std::string_view& rest) {
    if (startsWith(url, "http://")) rest = url.substr(7);
    else if (startsWith(url, "https://")) a.secure = true, rest = url.substr(8);
    else if (websocket && startsWith(url, "ws://")) rest = url.substr(5);
    else if (websocket && startsWith(url, "wss://")) a.secure = true, rest = url.substr(6);
    else if (websocket) return "the server address must start with http://, https://, ws:// or wss://";
    else return "the server address must start with http:// or https://";

    // For host:8443/a?b the authority is host:8443 and `rest` becomes /a?b. Without any of these
    // characters the authority is everything and `rest` is empty.
    const std::size_t slash = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (authority.find('@') != std::string_view::npos) return "the server address must not carry a user name";

    std::string_view host = authority, port;
    bool hasPort = false;
    if (startsWith(authority, "[")) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return "the server address has an unclosed [";
        // The brackets are not kept in the host. After them only nothing or a colon with a port
        // may follow.
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return "the server address has text after ]";
            port = after.substr(1);
            hasPort = true;
        }
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        hasPort = true;
        // The split is at the last colon, so a second colon left in the host means an IPv6 address
        // without brackets.
        if (host.find(':') != std::string_view::npos) return "an IPv6 address must stand in [ ]";
    }
    if (host.empty()) return "the server address names no host";
    // Refuses control characters, spaces, backslashes and percent signs. The cast keeps bytes from
    // 0x80 up from counting as negative, so they pass.
    for (const char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\\' || c == '%') return "the server address's host has a bad character";
    if (hasPort) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The whole text must be digits: an empty port, a sign or trailing text fails, as do 0 and
        // 65536. Writing the value back as text also drops leading zeros, so 0080 becomes 80.
        if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            return "the server address's port is not a number from 1 to 65535";
        a.port = std::to_string(value);
    } else {
        a.port = a.secure ? "443" : "80";
    }
    a.host = std::string(host);
    return {};
}

// Only printable ASCII goes on the request line.
bool printable(std::string_view text) {
    // A space or a line break would end the request target early. The cast makes bytes from 0x80
    // up fail the upper bound.
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) return false;
    return true;
}

}  // namespace

Parsed<SocketAddress> parseSocketAddress(std::string_view url) {
    using P = Parsed<SocketAddress>;
    SocketAddress a;
    std::string_view path;
    if (std::string error = readRoot(url, true, a, path); !error.empty()) return P::fail(std::move(error));
    // readRoot() leaves a query or fragment that directly follows the host at the front of `path`;
    // one after a slash is caught by the next check.
    if (!path.empty() && path.front() != '/') return P::fail("the server address must not carry a query or fragment");
    if (path.find_first_of("?#") != std::string_view::npos)
        return P::fail("the server address must not carry a query or fragment");
    if (!printable(path)) return P::fail("the server address's path has a bad character");
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // With its trailing slashes removed, /game/ gives /game/socket.io/ and both an empty path and
    // / give /socket.io/, so no double slash appears.
    a.target = std::string(path) + "/socket.io/?EIO=4&transport=websocket";
    return P::ok(std::move(a));
}

Parsed<SocketAddress> parseHttpAddress(std::string_view url) {
    using P = Parsed<SocketAddress>;
    SocketAddress a;
    std::string_view target;
    if (std::string error = readRoot(url, false, a, target); !error.empty()) return P::fail(std::move(error));
    target = target.substr(0, target.find('#'));  // a fragment never leaves the client
    if (!printable(target)) return P::fail("the server address's path has a bad character");
    // The request target must start with a slash: an empty one becomes /, and ?a=1 becomes /?a=1.
    // Unlike for sockets, a query is allowed here.
    a.target = target.empty() || target.front() != '/' ? "/" + std::string(target) : std::string(target);
    return P::ok(std::move(a));
}

// ---------------------------------------------------------------- Engine.IO

Parsed<EnginePacket> parseEnginePacket(std::string_view frame) {
    using P = Parsed<EnginePacket>;
    if (frame.empty()) return P::fail("empty Engine.IO packet");
    const char t = frame.front();
    if (t < '0' || t > '6') return P::fail("unknown Engine.IO packet type");
    // The enum's values are the type characters themselves, so the checked digit converts
    // directly. The remainder may be empty.
    return P::ok(EnginePacket{static_cast<EnginePacketType>(t), std::string(frame.substr(1))});
}

Parsed<EngineOpen> parseEngineOpen(std::string_view data) {
    using P = Parsed<EngineOpen>;
    const json j = parseJson(data);
    // Also catches text that is not JSON or is nested too deep, since a discarded value is no
    // object.
    if (!j.is_object()) return P::fail("the open packet is not a JSON object");
    EngineOpen open;
    const auto sid = j.find("sid");
    if (sid == j.end() || !sid->is_string() || sid->get_ref<const std::string&>().empty())
        return P::fail("the open packet has no sid");
    open.sid = sid->get<std::string>();
    // A day is longer than any interval a server means; more would overflow the timers.
    constexpr std::int64_t kDayMs = 24 * 3600 * 1000;
    // Writes `out` only on success. A missing key and an unusable value both give false, which is
    // why the optional maxPayload is first tested with contains().
    const auto number = [&j](const char* key, std::int64_t max, std::int64_t& out) {
        const auto it = j.find(key);
        if (it == j.end()) return false;
        const auto v = wholeNumber(*it, max);
        if (!v) return false;
        out = *v;
        return true;
    };
    // Accepts 1 to 86400000. Zero is refused here, whereas pingTimeout below may be zero.
    if (!number("pingInterval", kDayMs, open.pingIntervalMs) || open.pingIntervalMs == 0)
        return P::fail("the open packet's pingInterval is not a positive number of milliseconds");
    if (!number("pingTimeout", kDayMs, open.pingTimeoutMs))
        return P::fail("the open packet's pingTimeout is not a number of milliseconds");
    // Engine.IO 4 servers always send it; an older one means the 1 MB default.
    if (j.contains("maxPayload") && (!number("maxPayload", std::numeric_limits<std::int32_t>::max(), open.maxPayload) ||
                                     open.maxPayload == 0))
        return P::fail("the open packet's maxPayload is not a positive number");
    return P::ok(std::move(open));
}

std::string encodeEnginePacket(EnginePacketType type, std::string_view data) {
    std::string out;
    out.reserve(1 + data.size());
    out += static_cast<char>(type);
    out += data;
    return out;
}

// ---------------------------------------------------------------- Socket.IO

Parsed<SocketPacket> parseSocketPacket(std::string_view payload) {
    using P = Parsed<SocketPacket>;
    if (payload.empty()) return P::fail("empty Socket.IO packet");
    const char t = payload.front();
    if (t < '0' || t > '6') return P::fail("unknown Socket.IO packet type");
    SocketPacket p;
    p.type = static_cast<SocketPacketType>(t);
    // From here `i` marks the next unread character. In 51-/chat,12["a"] the type is 5, the
    // attachment count 1, the namespace /chat, the id 12 and the data ["a"]. The optional parts
    // must come in this order.
    std::size_t i = 1;
    if (p.type == SocketPacketType::BinaryEvent || p.type == SocketPacketType::BinaryAck) {
        const std::size_t dash = payload.find('-', i);
        if (dash == std::string_view::npos) return P::fail("a binary packet without its attachment count");
        const std::string_view count = payload.substr(i, dash - i);
        const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), p.attachments);
        if (count.empty() || ec != std::errc() || end != count.data() + count.size() || p.attachments < 0)
            return P::fail("a binary packet's attachment count is not a number");
        i = dash + 1;
    }
    if (i < payload.size() && payload[i] == '/') {
        const std::size_t comma = payload.find(',', i);
        // A namespace without a comma runs to the end of the payload, leaving neither id nor data.
        const std::size_t end = comma == std::string_view::npos ? payload.size() : comma;
        p.nsp = std::string(payload.substr(i, end - i));
        i = comma == std::string_view::npos ? payload.size() : comma + 1;
    }
    // Digits here are always taken as the id. No type accepts a bare number as its data, so the
    // two cannot be confused.
    const std::size_t digits = payload.find_first_not_of("0123456789", i);
    const std::size_t idEnd = digits == std::string_view::npos ? payload.size() : digits;
    if (idEnd > i) {
        const std::string_view text = payload.substr(i, idEnd - i);
        std::uint64_t id = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
        // All characters are digits already, so this fails only when the id does not fit in 64
        // bits.
        if (ec != std::errc() || end != text.data() + text.size()) return P::fail("a packet id out of range");
        p.id = id;
        i = idEnd;
    }
    const std::string_view data = payload.substr(i);
    if (!data.empty()) {
        const json j = parseJson(data);
        if (j.is_discarded()) return P::fail("a packet whose data is not JSON (or nested too deep)");
        // Checks the shape each type requires, so that an event, for one, is known to start with
        // its name. A disconnect may carry no data at all.
        const bool fits = [&] {
            switch (p.type) {
                case SocketPacketType::Connect: return j.is_object();
                case SocketPacketType::Disconnect: return false;
                case SocketPacketType::ConnectError: return j.is_object() || j.is_string();
                case SocketPacketType::Event:
                case SocketPacketType::BinaryEvent: return j.is_array() && !j.empty() && j.front().is_string();
                case SocketPacketType::Ack:
                case SocketPacketType::BinaryAck: return j.is_array();
            }
            return false;
        }();
        if (!fits) return P::fail("a packet whose data does not fit its type");
        // Kept as text, not as the parsed value; the functions below parse it again when they need
        // it.
        p.data = std::string(data);
    } else if (p.type == SocketPacketType::Event || p.type == SocketPacketType::BinaryEvent ||
               p.type == SocketPacketType::Ack || p.type == SocketPacketType::BinaryAck) {
        return P::fail("an event or ack without its arguments");
    }
    // An id belongs only to events and acks, so 07{} fails. A connect without data still passes
    // here and is refused later by parseConnectAccepted().
    if (p.id && p.type != SocketPacketType::Event && p.type != SocketPacketType::Ack &&
        p.type != SocketPacketType::BinaryEvent && p.type != SocketPacketType::BinaryAck)
        return P::fail("a packet id on a packet that takes none");
    return P::ok(std::move(p));
}

Parsed<SocketEvent> parseSocketEvent(std::string_view data) {
    using P = Parsed<SocketEvent>;
    const json j = parseJson(data);
    if (!j.is_array() || j.empty() || !j.front().is_string()) return P::fail("an event is not an array starting with its name");
    SocketEvent e;
    e.name = j.front().get<std::string>();
    // Only the first argument is passed on, as JSON text: a string keeps its quotes. Further
    // arguments are dropped, and without any the field keeps its default.
    if (j.size() > 1) e.argumentJson = dumpJson(j[1]);
    return P::ok(std::move(e));
}

Parsed<std::string> parseConnectAccepted(std::string_view data) {
    using P = Parsed<std::string>;
    const json j = parseJson(data);
    // Empty data ends here too, because it does not parse as JSON.
    if (!j.is_object()) return P::fail("the accepted connect carries no object");
    const auto sid = j.find("sid");
    if (sid == j.end() || !sid->is_string() || sid->get_ref<const std::string&>().empty())
        return P::fail("the accepted connect carries no sid");
    return P::ok(sid->get<std::string>());
}

std::string connectErrorMessage(std::string_view data) {
    const json j = parseJson(data);
    // Points into `j`, which must outlive it. The message may be the data itself or its "message"
    // member; if it is missing, empty or not a string, the general text is returned.
    const json* message = j.is_string() ? &j : nullptr;
    if (j.is_object())
        if (const auto m = j.find("message"); m != j.end()) message = &*m;
    if (message && message->is_string() && !message->get_ref<const std::string&>().empty()) return message->get<std::string>();
    return "the server refused the connection";
}

std::optional<std::string> encodeConnect(std::string_view authJson) {
    std::string out = "0";
    // Without auth the packet is the type digit alone.
    if (authJson.empty()) return out;
    const json j = parseJson(authJson);
    if (!j.is_object()) return std::nullopt;
    // Written again from the parsed value, so { "a" : 1 } is sent as 0{"a":1}.
    out += dumpJson(j);
    return out;
}

std::string encodeDisconnect() { return "1"; }

std::string encodeEvent(std::string_view event, std::string_view argument) {
    // The argument is sent as a JSON string even when it holds JSON itself: event move with
    // {"x":1} becomes 2["move","{\"x\":1}"]. Building the array through the library takes care of
    // the escaping.
    const json array = json::array({json(std::string(event)), json(std::string(argument))});
    return "2" + dumpJson(array);
}

}  // namespace kestrova::net
