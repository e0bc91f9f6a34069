// What the game server sends is outside input: every parser of its wire
// format gives a value or an error for any text, and a whole connection fed
// any frames (one per line) stays consistent. Also: whatever the client sends
// reads back as it was sent.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "net/FakeNet.h"
#include "platform/net/SocketIoManager.h"
#include "platform/net/SocketIoPackets.h"

using namespace kestrova;
using namespace kestrova::net;

namespace {

struct Quiet : SocketIoManagerListener {
    int connects = 0, disconnects = 0;
    void attemptStarted() override {}
    void connected(const EngineOpen&) override { ++connects; }
    void disconnected(const std::string&) override { ++disconnects; }
    void connectError(const std::string& message) override {
        if (message.empty()) __builtin_trap();
    }
    void event(SocketEvent e) override {
        // An argument handed on is JSON text.
        if (!e.argumentJson.empty() && !nlohmann::json::accept(e.argumentJson)) __builtin_trap();
    }
};

void parsers(std::string_view text) {
    (void)parseSocketAddress(text);
    // An HTTP address's target goes on the request line as it is: printable, no spaces.
    if (auto a = parseHttpAddress(text))
        for (const char c : a.value->target)
            if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) __builtin_trap();
    if (auto p = parseEnginePacket(text); p && p.value->type == EnginePacketType::Open) (void)parseEngineOpen(p.value->data);
    (void)parseEngineOpen(text);
    if (auto p = parseSocketPacket(text)) {
        if (p.value->type == SocketPacketType::Event && !parseSocketEvent(p.value->data)) __builtin_trap();
        (void)parseConnectAccepted(p.value->data);
        (void)connectErrorMessage(p.value->data);
    } else if (p.error.empty()) {
        __builtin_trap();
    }
    (void)encodeConnect(text);
}

void roundTrip(std::string_view text) {
    const std::size_t cut = text.find('\0');
    const std::string name(text.substr(0, cut)), argument(cut == std::string_view::npos ? "" : text.substr(cut + 1));
    const auto back = parseSocketPacket(encodeEvent(name, argument));
    if (!back) __builtin_trap();
    const auto event = parseSocketEvent(back.value->data);
    if (!event) __builtin_trap();
    // Text that is UTF-8 comes back unchanged.
    const auto utf8 = [](const std::string& s) {
        try {
            (void)nlohmann::json(s).dump();
            return true;
        } catch (const nlohmann::json::exception&) {
            return false;
        }
    };
    if (utf8(name) && utf8(argument) && (event.value->name != name || nlohmann::json::parse(event.value->argumentJson) != argument)) __builtin_trap();
}

void connection(std::string_view text) {
    test::FakeClock clock;
    test::FakeNetwork net;
    Quiet heard;
    SocketIoManager manager(*parseSocketAddress("http://127.0.0.1:1").value, SocketOptions{}, "0", net.factory(), clock,
                            [] { return 0.5; }, heard);
    manager.open();
    net.last().accept();
    net.last().deliver(R"(0{"sid":"s","upgrades":[],"pingInterval":300,"pingTimeout":200,"maxPayload":1000})");
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        const std::string frame(text.substr(from, end - from));
        if (frame == "~") clock.advance(400);  // time passes
        else if (frame == "!") net.last().drop();
        else net.last().deliver(frame);
        if (heard.connects < heard.disconnects || heard.connects > heard.disconnects + 1) __builtin_trap();
        if (manager.connected() != (heard.connects == heard.disconnects + 1)) __builtin_trap();
        from = end + 1;
        if (!manager.active()) break;
    }
    manager.send(encodeEvent("e", "x"));
    manager.close();
    if (manager.active() || manager.connected()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    parsers(text);
    roundTrip(text);
    connection(text);
    return 0;
}
