// Figures of the game server's Socket.IO client against a running reference
// server (server/bench/socket-relay.js starts one and runs both):
//
//   kestrova-socket-bench relay --api URL --socket URL [--events 1000] [--warmup 100]
//     two connections in a private room; one relays an event, the other's
//     handler shows it, one at a time; prints the latency's p50 and p99 as
//     one JSON line.
//   kestrova-socket-bench many --api URL --socket URL [--clients 500] [--seconds 20] [--rate 1]
//     one process holding that many connections, two to a private room, each
//     relaying `rate` events a second to its room; prints the CPU time and the
//     resident memory per connection.
//
// Latency is measured on the main thread, where the game would show the
// event: from the sender's emit() to the receiver's handler.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "net/MainQueue.h"
#include "net/ServerAccounts.h"
#include "platform/Log.h"
#include "platform/net/BeastHttpClient.h"
#include "platform/net/SocketIoFactory.h"

using namespace kestrova;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kUsage =
    "usage: kestrova-socket-bench relay|many --api URL --socket URL [--events N] [--warmup N]\n"
    "                             [--clients N] [--seconds N] [--rate N]\n";

// The defaults stand for options not given. parse() overwrites them in place and accepts only
// values above zero, which the divisions by rate, client count and event count further down rely
// on.
struct Options {
    std::string mode, api, socket;
    int events = 1000, warmup = 100, clients = 500, seconds = 20, rate = 1;
};

// Fills `o` and returns true, or puts a reason in `why` and returns false. Success is judged at
// the end by `why` being empty, so the caller must pass in an empty string. `o` may be partly
// written when it fails.
bool parse(int argc, char** argv, Options& o, std::string& why) {
    if (argc < 2) {
        why = "say relay or many";
        return false;
    }
    o.mode = argv[1];
    if (o.mode != "relay" && o.mode != "many") {
        why = "not understood: " + o.mode;
        return false;
    }
    // Maps each numeric option to the field it sets, so a new number needs only a field and an
    // entry here, plus its mention in the usage text.
    const std::map<std::string, int*> numbers{{"--events", &o.events},   {"--warmup", &o.warmup},
                                              {"--clients", &o.clients}, {"--seconds", &o.seconds},
                                              {"--rate", &o.rate}};
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options come strictly in name and value pairs, so a name in last place is refused here
        // even when it is a known one.
        if (i + 1 >= argc) {
            why = "not understood: " + arg;
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--api") o.api = value;
        else if (arg == "--socket") o.socket = value;
        else if (const auto it = numbers.find(arg); it != numbers.end()) {
            if (!parseWhole(value, *it->second) || *it->second <= 0) {
                why = "bad value for " + arg + ": \"" + value + "\"";
                return false;
            }
        } else {
            why = "not understood: " + arg;
            return false;
        }
    }
    if (o.api.empty() || o.socket.empty()) why = "--api and --socket name the server";
    // connectInRooms() pairs client i with client i + 1, so an odd count would leave the last one
    // in a room that never fills. Relay mode uses two clients whatever --clients says.
    if (o.mode == "many" && o.clients % 2 != 0) why = "--clients must be even (two to a room)";
    return why.empty();
}

// User plus system time of the whole process, all threads included, so work done off the main
// thread counts too. Callers subtract two readings to get the cost of a stretch.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Resident memory as Linux reports it. stol skips the padding after "VmRSS:" and stops at the unit
// behind the number. Where the file or the line is absent the result is 0.
long rssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Takes its own copy to sort, so callers may pass samples in arrival order. The index is p percent
// of the count, rounded down: with 1000 samples p50 reads index 500 and p99 index 990. The min()
// keeps p = 100 inside the vector, and no samples give 0.
double percentile(std::vector<double> sorted, double p) {
    if (sorted.empty()) return 0;
    std::sort(sorted.begin(), sorted.end());
    const auto at = static_cast<std::size_t>(p / 100.0 * static_cast<double>(sorted.size()));
    return sorted[std::min(sorted.size() - 1, at)];
}

// One client of the bench: its connection and what it heard.
struct Client {
    test::ServerAccount account;
    std::unique_ptr<SocketConnection> connection;
    // Follows the connection both ways: a disconnect clears it again, which is how runMany()
    // counts lost connections at the end.
    bool up = false;
    std::string room;
    bool joined = false;  // its room's "gameJoined" with both members
    long received = 0;
    // Set by the run methods once the rooms are filled; until then it is empty, and an arriving
    // event is only counted.
    std::function<void(const json&)> onRelay;
};

class Bench {
public:
    explicit Bench(const Options& o) : o_(o) {}

    // Signs up `count` accounts one after another. The vector gets its full size at once and must
    // not grow later, because connectInRooms() hands out pointers to its elements.
    std::vector<Client> makeClients(int count) {
        net::BeastHttpClient http;
        std::vector<Client> clients(static_cast<std::size_t>(count));
        // The clock reading keeps names from different runs apart and the index keeps them apart
        // within a run.
        const auto stamp = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
        for (int i = 0; i < count; ++i)
            clients[static_cast<std::size_t>(i)].account = test::signUp(http, o_.api, "b" + stamp + "x" + std::to_string(i));
        return clients;
    }

    // Connects every client and seats them two to a private room.
    bool connectInRooms(std::vector<Client>& clients) {
        // Handlers are attached before open(), so none of the early events can be missed.
        for (auto& c : clients) {
            SocketOptions options;
            options.authJson = c.account.authJson();
            c.connection = factory_.create(o_.socket, options, main_.poster());
            // The handlers keep this raw pointer, so the vector must neither reallocate nor be
            // destroyed while they can still run.
            Client* self = &c;
            c.connection->onConnect([self] { self->up = true; });
            c.connection->onDisconnect([self](const std::string&) { self->up = false; });
            c.connection->on("gameCreated", [self](const std::string& arg) {
                self->room = json::parse(arg)["gameObject"]["roomId"].get<std::string>();
            });
            c.connection->on("gameJoined", [self](const std::string& arg) {
                const json room = json::parse(arg)["gameObject"];
                self->room = room["roomId"].get<std::string>();
                // A "gameJoined" that lists only one player leaves this false, so the wait below
                // ends only when both seats are taken.
                self->joined = room["players"].size() == 2;
            });
            // The event name is matched as text, so its spelling is part of the protocol and
            // cannot be tidied on this side alone.
            c.connection->on("eventData_lisner", [self](const std::string& arg) {
                ++self->received;
                if (self->onRelay) self->onRelay(json::parse(arg));
            });
            c.connection->open();
        }
        const auto all = [&clients](auto pred) {
            return [&clients, pred] { return std::all_of(clients.begin(), clients.end(), pred); };
        };
        // Setup goes in phases, each waiting up to 60 seconds for the one before: all connected,
        // then rooms opened by the even clients, then joined by the odd ones. The handlers change
        // the flags while runUntil() runs the main queue.
        if (!main_.runUntil(all([](const Client& c) { return c.up; }), 60)) return fail("not every client connected");
        for (auto& c : clients)
            c.connection->emit("afterConnect", json{{"user_id", c.account.id}}.dump());
        for (std::size_t i = 0; i < clients.size(); i += 2)
            clients[i].connection->emit("privateRoom",
                                        json{{"user_id", clients[i].account.id}, {"bid_amount", "100"}}.dump());
        if (!main_.runUntil(
                [&] {
                    for (std::size_t i = 0; i < clients.size(); i += 2)
                        if (clients[i].room.empty()) return false;
                    return true;
                },
                60))
            return fail("not every private room opened");
        // The odd client needs the room id its even neighbour received, so client 1 joins the room
        // of client 0, client 3 that of client 2. This is why every room must exist first.
        for (std::size_t i = 1; i < clients.size(); i += 2)
            clients[i].connection->emit("joinRoom",
                                        json{{"user_id", clients[i].account.id}, {"game_id", clients[i - 1].room}}.dump());
        if (!main_.runUntil(all([](const Client& c) { return c.joined; }), 60)) return fail("not every room filled");
        return true;
    }

    // Sends to the room stored in the client, so it works only after connectInRooms() has
    // succeeded.
    static void relay(Client& from, const std::string& data) {
        from.connection->emit("eventData", json{{"eventCode", "175"}, {"data", data}, {"game_id", from.room}}.dump());
    }

    int runRelay() {
        auto clients = makeClients(2);
        if (!connectInRooms(clients)) return 1;
        Client &sender = clients[0], &receiver = clients[1];
        // Holds the last payload the receiver's handler saw. It starts empty, which no sent
        // payload equals.
        std::string shown;
        receiver.onRelay = [&shown](const json& e) { shown = e["data"].get<std::string>(); };
        std::vector<double> ms;
        for (int i = 0; i < o_.warmup + o_.events; ++i) {
            // The running number makes each payload unique, so an earlier event cannot end the
            // wait for this one.
            const std::string data = "6;" + std::to_string(i);
            const auto sent = Clock::now();
            relay(sender, data);
            // Only one event is under way at a time, so the figure holds no queueing behind other
            // events. fail() returns false, so a timeout makes the exit status 1.
            if (!main_.runUntil([&] { return shown == data; }, 10)) return fail("an event was not relayed") ? 0 : 1;
            // Warm-up rounds run in full but are not recorded: with the defaults there are 1100
            // rounds, and the first 100 are dropped.
            if (i >= o_.warmup) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        }
        double sum = 0;
        for (double m : ms) sum += m;
        std::printf("%s\n", json{{"client", "C++"},
                                 {"events", ms.size()},
                                 {"p50_ms", percentile(ms, 50)},
                                 {"p99_ms", percentile(ms, 99)},
                                 {"mean_ms", sum / static_cast<double>(ms.size())}}
                                .dump()
                                .c_str());
        return 0;
    }

    int runMany() {
        auto clients = makeClients(o_.clients);
        // Read after sign-up, so the cost of making accounts stays out of the connection figures.
        const long rssBefore = rssKiB();
        const double cpuBefore = cpuSeconds();
        const auto connectStart = Clock::now();
        if (!connectInRooms(clients)) return 1;
        const double connectSeconds = std::chrono::duration<double>(Clock::now() - connectStart).count();
        const double connectCpu = cpuSeconds() - cpuBefore;
        const long rssConnected = rssKiB();

        std::vector<double> latencies;
        for (auto& c : clients)
            c.onRelay = [&latencies](const json& e) {
                // The payload is the sender's steady-clock reading, comparable here because both
                // ends live in one process. Dividing by 1e6 turns nanosecond ticks into
                // milliseconds.
                const auto sent = std::stoll(e["data"].get<std::string>());
                const auto now = Clock::now().time_since_epoch().count();
                latencies.push_back(static_cast<double>(now - sent) / 1e6);
            };
        // Each client relays `rate` events a second, spread over the second.
        const auto start = Clock::now();
        const auto period = std::chrono::duration<double>(1.0 / o_.rate);
        const std::size_t n = clients.size();
        // The next send time of each client. The first ones are staggered over one period: with
        // 500 clients at rate 1, client 250 starts half a second in, which avoids a burst every
        // second.
        std::vector<Clock::time_point> due(n);
        for (std::size_t i = 0; i < n; ++i)
            due[i] = start + std::chrono::duration_cast<Clock::duration>(period * (static_cast<double>(i) / static_cast<double>(n)));
        const double cpuStart = cpuSeconds();
        long sent = 0;
        const auto end = start + std::chrono::seconds(o_.seconds);
        while (Clock::now() < end) {
            const auto now = Clock::now();
            for (std::size_t i = 0; i < n; ++i)
                if (due[i] <= now) {
                    // Reads the clock afresh instead of using `now`, so time spent sending for
                    // earlier clients in this pass does not count as latency.
                    relay(clients[i], std::to_string(Clock::now().time_since_epoch().count()));
                    ++sent;
                    // Advances from the planned time, not from now, so a late pass does not lower
                    // the rate; a client that fell behind catches up on the next passes.
                    due[i] += std::chrono::duration_cast<Clock::duration>(period);
                }
            // The predicate is never true, so this handles queued events for about 2 ms and then
            // returns to look for due sends.
            main_.runUntil([] { return false; }, 0.002);
        }
        main_.runFor(1.0);  // the last deliveries
        // Both the CPU time and the elapsed time include the extra second of draining, so the
        // ratios below cover the same stretch.
        const double cpu = cpuSeconds() - cpuStart;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        long received = 0, down = 0;
        for (const auto& c : clients) {
            received += c.received;
            if (!c.up) ++down;
        }
        const double perConnection = static_cast<double>(n);
        // The memory figure spreads the whole growth over the connections, shared buffers
        // included. CPU per event divides by sent plus received, since this process handles both
        // ends: 2 s over 10000 sent and 10000 received gives 100 us.
        std::printf("%s\n",
                    json{{"client", "C++"},
                         {"connections", n},
                         {"connect_s", connectSeconds},
                         {"connect_cpu_ms_per_connection", connectCpu * 1000 / perConnection},
                         {"rss_kib_before", rssBefore},
                         {"rss_kib_connected", rssConnected},
                         {"rss_kib_per_connection", static_cast<double>(rssConnected - rssBefore) / perConnection},
                         {"events_sent", sent},
                         {"events_received", received},
                         {"connections_lost", down},
                         {"cpu_s", cpu},
                         {"cpu_percent_of_a_core", 100 * cpu / seconds},
                         {"cpu_us_per_connection_second", cpu * 1e6 / (perConnection * seconds)},
                         {"cpu_us_per_event", sent > 0 ? cpu * 1e6 / static_cast<double>(sent + received) : 0},
                         {"latency_p50_ms", percentile(latencies, 50)},
                         {"latency_p99_ms", percentile(latencies, 99)}}
                        .dump()
                        .c_str());
        // A room has two members, so success means one delivery for each event sent. A lost event,
        // or one echoed to its sender, makes the counts differ and the status 1.
        return received == sent && down == 0 ? 0 : 1;
    }

private:
    // Returns false so that a bool method can report and leave in one statement.
    static bool fail(const std::string& why) {
        std::fprintf(stderr, "kestrova-socket-bench: %s\n", why.c_str());
        return false;
    }

    Options o_;
    // Declared before the factory and so destroyed after it. The clients are locals of the run
    // methods and are gone before either.
    test::MainQueue main_;
    net::SocketIoFactory factory_;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string why;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Status 2 means a bad command line, while 1 means the run itself failed.
    if (!parse(argc, argv, options, why)) {
        std::fprintf(stderr, "kestrova-socket-bench: %s\n%s", why.c_str(), kUsage);
        return 2;
    }
    Log::setLevel(LogLevel::Warning);
    Bench bench(options);
    // Failures that surface as exceptions, such as a reply that is not valid JSON, end here as a
    // message and status 1.
    try {
        return options.mode == "relay" ? bench.runRelay() : bench.runMany();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrova-socket-bench: %s\n", e.what());
        return 1;
    }
}
