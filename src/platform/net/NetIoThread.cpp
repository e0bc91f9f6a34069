#include "platform/net/NetIoThread.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <map>
#include <thread>

#include "platform/net/TlsKit.h"
#include "platform/net/WebSocketTransport.h"

namespace kestrova::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

class AsioScheduler final : public Scheduler {
public:
    explicit AsioScheduler(asio::io_context& io) : io_(io) {}

    TimerId after(std::int64_t ms, std::function<void()> fn) override {
        const TimerId id = ++next_;
        auto timer = std::make_shared<asio::steady_timer>(io_);
        timer->expires_after(std::chrono::milliseconds(std::max<std::int64_t>(0, ms)));
        timer->async_wait([this, id, timer, fn = std::move(fn)](const beast::error_code& ec) {
            if (ec) return;
            const auto it = timers_.find(id);
            if (it == timers_.end()) return;
            timers_.erase(it);
            fn();
        });
        timers_.emplace(id, std::move(timer));
        return id;
    }

    void cancel(TimerId id) override {
        const auto it = timers_.find(id);
        if (it == timers_.end()) return;
        it->second->cancel();
        timers_.erase(it);
    }

    // Before the I/O context goes: the timers must go first.
    void clear() {
        for (auto& [id, timer] : timers_) timer->cancel();
        timers_.clear();
    }

private:
    asio::io_context& io_;
    std::map<TimerId, std::shared_ptr<asio::steady_timer>> timers_;
    TimerId next_ = 0;
};

// A wss:// transport when TLS cannot be had: the attempt fails, saying why.
class NoTlsTransport final : public Transport {
public:
    NoTlsTransport(asio::io_context& io, std::string why) : io_(io), why_(std::move(why)) {}
    ~NoTlsTransport() override { *alive_ = false; }
    void open(const SocketAddress&, TransportListener& listener) override {
        asio::post(io_, [alive = alive_, &listener, why = why_] {
            if (*alive) listener.transportClosed("transport error", why);
        });
    }
    void send(std::string) override {}
    void close() override { *alive_ = false; }

private:
    asio::io_context& io_;
    std::string why_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

struct NetIoThread::Impl {
    // Torn down by hand (see the destructor): the context goes before the
    // scheduler and the TLS kit its queued work may still use.
    std::unique_ptr<TlsKit> tls;  // loaded by the first TLS connection
    std::string noTls;            // why it could not be
    std::unique_ptr<asio::io_context> io = std::make_unique<asio::io_context>(1);
    AsioScheduler scheduler{*io};
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(*io);
    std::thread thread;
};

// The thread starts at once, while the program is still building its
// first screen, so that the first exchange finds it running.
NetIoThread::NetIoThread() : impl_(std::make_unique<Impl>()) {
    impl_->thread = std::thread([io = impl_->io.get()] { io->run(); });
}

NetIoThread::~NetIoThread() {
    impl_->work.reset();
    impl_->io->stop();
    impl_->thread.join();
    // The timers go while their context stands; then the context, with the
    // work still queued in it (and the connections that work keeps).
    impl_->scheduler.clear();
    impl_->io.reset();
}

void NetIoThread::post(std::function<void()> fn) { asio::post(*impl_->io, std::move(fn)); }

bool NetIoThread::onIoThread() const { return impl_->io->get_executor().running_in_this_thread(); }

Scheduler& NetIoThread::scheduler() { return impl_->scheduler; }

std::unique_ptr<Transport> NetIoThread::makeTransport(bool secure) {
    if (!secure) return std::make_unique<WebSocketTransport<beast::tcp_stream>>(*impl_->io);
    std::string why;
    if (TlsKit* kit = tls(why)) return kit->makeWebSocket();
    return std::make_unique<NoTlsTransport>(*impl_->io, why);
}

asio::io_context& NetIoThread::context() { return *impl_->io; }

TlsKit* NetIoThread::tls(std::string& why) {
    if (!impl_->tls && impl_->noTls.empty()) {
        impl_->tls = loadTlsKit(*impl_->io, impl_->noTls);
        if (!impl_->tls && impl_->noTls.empty()) impl_->noTls = "the TLS library made no kit";
    }
    why = impl_->noTls;
    return impl_->tls.get();
}

}  // namespace kestrova::net
