/*
 * Lets the main thread use Socket.IO connections whose network work runs on a shared I/O thread.
 * Calls such as open() and emit() are posted to the core, which drives a SocketIoManager there;
 * the manager's callbacks travel back through toMain() as steps for the main thread. A step takes
 * effect only while the shared alive flag is true and its generation is still the connection's
 * current one, so late results of a closed or destroyed connection are dropped. The background
 * work hooks are held during an attempt and released when it ends.
 */
#include "platform/net/SocketIoFactory.h"

#include <map>
#include <mutex>
#include <random>

#include "platform/Log.h"
#include "platform/net/NetIoThread.h"
#include "platform/net/SocketIoManager.h"

namespace kestrova::net {

namespace {

class SocketIoConnection;

// What a connection posts to the main thread; runs only while the connection
// lives and only for the open() (generation) it belongs to.
using MainStep = std::function<void(SocketIoConnection&)>;

// The I/O thread's half of a connection: the manager and its sessions. Made
// on the main thread, then touched only on the I/O thread, except detach().
class Core final : public SocketIoManagerListener, public std::enable_shared_from_this<Core> {
public:
    // `owner` is still inside its own constructor here, so its address is only stored. The manager
    // gets this object as its listener and draws its jitter from `random_`.
    Core(NetIoThread& io, const SocketAddress& address, const SocketOptions& options, std::string connectPacket,
         MainThreadPoster post, std::shared_ptr<const bool> alive, SocketIoConnection& owner)
        : post_(std::move(post)),
          alive_(std::move(alive)),
          owner_(&owner),
          random_(std::random_device{}()),
          manager_(address, options, std::move(connectPacket),
                   [&io, secure = address.secure] { return io.makeTransport(secure); }, io.scheduler(),
                   [this] { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }, *this) {}

    void open(unsigned generation) {
        // Set before the manager opens: open() reports attemptStarted() from within the call, and
        // toMain() stamps that step with this number.
        generation_ = generation;
        manager_.open();
    }
    void close() { manager_.close(); }
    void send(const std::string& packet) { manager_.send(packet); }

    // From the main thread as the connection goes: nothing is posted after it.
    void detach() {
        // Waits for a toMain() that is just posting. Once this returns, a later toMain() sees the
        // flag and posts nothing.
        std::lock_guard lock(postMutex_);
        detached_ = true;
    }

private:
    void attemptStarted() override;
    void connected(const EngineOpen& session) override;
    void disconnected(const std::string& reason) override;
    void connectError(const std::string& message) override;
    void event(SocketEvent event) override;

    void toMain(MainStep step);

    MainThreadPoster post_;
    std::shared_ptr<const bool> alive_;
    SocketIoConnection* owner_;  // dereferenced on the main thread only, while *alive_
    std::mutex postMutex_;
    bool detached_ = false;
    // The I/O thread's copy of the connection's generation, as of the last open() that reached it.
    unsigned generation_ = 0;
    std::mt19937_64 random_;  // the backoff's jitter: not the game's seeded generator
    // Declared last, so it is built after the members its callbacks use and destroyed before them.
    SocketIoManager manager_;
};

class SocketIoConnection final : public SocketConnection {
public:
    SocketIoConnection(std::shared_ptr<NetIoThread> io, const std::string& url, const SocketOptions& options,
                       MainThreadPoster post)
        : io_(std::move(io)), options_(options), post_(post) {
        // Both inputs are checked here, but a failure is only remembered: `core_` stays null and
        // open() reports it through onError. A bad address takes precedence over bad auth.
        auto address = parseSocketAddress(url);
        const auto connectPacket = encodeConnect(options.authJson);
        if (!address) setupError_ = address.error;
        else if (!connectPacket) setupError_ = "the connect auth is not a JSON object";
        if (!setupError_.empty()) return;
        core_ = std::make_shared<Core>(*io_, *address.value, options, *connectPacket, std::move(post),
                                       alive_, *this);
    }

    ~SocketIoConnection() override {
        *alive_ = false;
        // Comes before the check of `core_`, because a connection without a core also takes a hold
        // in open().
        endHold();
        if (!core_) return;
        // Must come before the close is posted, so that nothing more reaches the main thread's
        // poster from the I/O thread while the core winds down.
        core_->detach();
        // The I/O thread ends the connection and drops the last hold of it.
        io_->post([core = std::move(core_)] { core->close(); });
    }

    void onConnect(std::function<void()> handler) override { onConnect_ = std::move(handler); }
    void onDisconnect(std::function<void(const std::string&)> handler) override { onDisconnect_ = std::move(handler); }
    void onError(std::function<void(const std::string&)> handler) override { onError_ = std::move(handler); }
    void on(const std::string& event, EventHandler handler) override { handlers_[event] = std::move(handler); }

    void open() override {
        if (opened_) return;
        opened_ = true;
        const unsigned generation = ++generation_;
        // Taken at once instead of when the core's attemptStarted step arrives, so the trip
        // through the I/O thread is covered too. That first step then finds the hold already
        // taken.
        beginHold();
        if (!core_) {
            // A bad address or auth fails the attempt as the next frame begins.
            post_([alive = alive_, this, generation] {
                // `alive` is tested first, since `this` may be gone. A changed generation means
                // close() was called in the meantime, and the failure is no longer of interest.
                if (!*alive || generation != generation_) return;
                // Clears `opened_` before the handler runs, so the handler may call open() again.
                attemptOver(true);
                Log::error("game server connection: ", setupError_);
                if (auto handler = onError_) handler(setupError_);
            });
            return;
        }
        io_->post([core = core_, generation] { core->open(generation); });
    }

    void close() override {
        if (!opened_) return;
        opened_ = false;
        const unsigned generation = ++generation_;  // whatever the I/O thread posted before is dropped
        endHold();
        if (core_) io_->post([core = core_] { core->close(); });
        // Closing during an attempt, or while waiting for the next one, is silent. Only a
        // connection that was up reports a disconnect.
        if (!connected_) return;
        connected_ = false;
        // The manager tells its listener nothing about a deliberate close, so the report is made
        // here. It is posted so that the handler does not run inside close(), and it carries the
        // new generation, so an open() before it runs drops it.
        post_([alive = alive_, this, generation] {
            if (!*alive || generation != generation_) return;
            if (auto handler = onDisconnect_) handler("io client disconnect");
        });
    }

    // True means the packet was handed to the I/O thread, not that it was delivered: the manager
    // drops it if the connection was lost by then. With a limit of 1000000, a packet of 999999
    // bytes still passes, as its type byte makes it exactly 1000000.
    bool emit(const std::string& event, const std::string& argument) override {
        if (!connected_) return false;
        std::string packet = encodeEvent(event, argument);
        // The Engine.IO type and the Socket.IO packet together within the server's limit.
        if (static_cast<std::int64_t>(packet.size()) + 1 > maxPayload_) {
            Log::warning("game server event \"", event, "\" of ", packet.size(), " bytes is over the server's limit; not sent");
            return false;
        }
        io_->post([core = core_, packet = std::move(packet)] { core->send(packet); });
        return true;
    }

    bool connected() const override { return connected_; }

    // ---- steps posted by the core, on the main thread
    void run(unsigned generation, const MainStep& step) {
        // For example, open() makes the generation 1 and close() makes it 2; a step stamped 1 that
        // arrives afterwards does nothing.
        if (generation == generation_) step(*this);
    }
    // For a reconnection this takes the hold again. The hold was released when the previous
    // attempt ended, so none is kept during the wait between attempts.
    void attemptStarted() {
        if (opened_) beginHold();
    }
    // The state and the server's limit are in place before the handler runs, so it can emit at
    // once.
    void connectedStep(std::int64_t maxPayload) {
        attemptOver(false);
        connected_ = true;
        maxPayload_ = maxPayload;
        Log::info("game server connected");
        if (auto handler = onConnect_) handler();
    }
    // When `over` is false, `opened_` stays true: the manager is already waiting to reconnect, and
    // an open() from the handler does nothing.
    void disconnectedStep(const std::string& reason, bool over) {
        attemptOver(over);
        connected_ = false;
        Log::info("game server disconnected: ", reason);
        if (auto handler = onDisconnect_) handler(reason);
    }
    void errorStep(const std::string& message, bool over) {
        attemptOver(over);
        Log::warning("game server connection failed: ", message);
        if (auto handler = onError_) handler(message);
    }
    void eventStep(const SocketEvent& e) {
        const auto it = handlers_.find(e.name);
        // An event without a handler is dropped.
        if (it == handlers_.end()) return;
        // A copy: the handler may replace itself or end the connection.
        if (auto handler = it->second) handler(e.argumentJson);
    }

private:
    // The attempt is over; `over`: no other follows (refused, ended by the server, given up).
    void attemptOver(bool over) {
        endHold();
        if (over) opened_ = false;
    }
    // `holding_` pairs the two hooks: however often beginHold() or endHold() is called, each begin
    // is followed by one end before the next begin.
    void beginHold() {
        if (holding_) return;
        holding_ = true;
        if (options_.beginBackgroundWork) options_.beginBackgroundWork();
    }
    void endHold() {
        if (!holding_) return;
        holding_ = false;
        if (options_.endBackgroundWork) options_.endBackgroundWork();
    }

    std::shared_ptr<NetIoThread> io_;
    SocketOptions options_;
    MainThreadPoster post_;
    // Shared with posted steps, which may outlive the connection. The destructor sets it to false,
    // and the steps test it before they touch the connection.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Null when the address or the auth was unusable; `setupError_` then says why.
    std::shared_ptr<Core> core_;
    std::string setupError_;
    std::function<void()> onConnect_;
    std::function<void(const std::string&)> onDisconnect_;
    std::function<void(const std::string&)> onError_;
    std::map<std::string, EventHandler, std::less<>> handlers_;
    // True from open() until close() or until no further attempt follows, so it stays true through
    // reconnections.
    bool opened_ = false;
    bool connected_ = false;
    bool holding_ = false;
    unsigned generation_ = 0;
    // emit() never uses this starting value: it requires `connected_`, and connectedStep() sets
    // both together.
    std::int64_t maxPayload_ = 1000000;
};

void Core::toMain(MainStep step) {
    // Held over both the check and the post, so detach() cannot slip in between them.
    std::lock_guard lock(postMutex_);
    if (detached_) return;
    post_([alive = alive_, owner = owner_, generation = generation_, step = std::move(step)] {
        if (*alive) owner->run(generation, step);
    });
}

void Core::attemptStarted() {
    toMain([](SocketIoConnection& c) { c.attemptStarted(); });
}

void Core::connected(const EngineOpen& session) {
    toMain([maxPayload = session.maxPayload](SocketIoConnection& c) { c.connectedStep(maxPayload); });
}

void Core::disconnected(const std::string& reason) {
    // active() is read here, on the I/O thread, and its answer travels with the step. The manager
    // has settled its next state before it calls the listener, so false means that no attempt
    // follows.
    toMain([reason, over = !manager_.active()](SocketIoConnection& c) { c.disconnectedStep(reason, over); });
}

void Core::connectError(const std::string& message) {
    toMain([message, over = !manager_.active()](SocketIoConnection& c) { c.errorStep(message, over); });
}

void Core::event(SocketEvent event) {
    toMain([event = std::move(event)](SocketIoConnection& c) { c.eventStep(event); });
}

}  // namespace

SocketIoFactory::SocketIoFactory() : io_(std::make_shared<NetIoThread>()) {}
SocketIoFactory::SocketIoFactory(std::shared_ptr<NetIoThread> io) : io_(std::move(io)) {}
SocketIoFactory::~SocketIoFactory() = default;

// Always returns a connection, even for a bad `url`; the error comes through onError after open().
std::unique_ptr<SocketConnection> SocketIoFactory::create(const std::string& url, const SocketOptions& options,
                                                          MainThreadPoster post) {
    return std::make_unique<SocketIoConnection>(io_, url, options, std::move(post));
}

}  // namespace kestrova::net
