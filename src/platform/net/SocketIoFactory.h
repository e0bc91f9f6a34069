#pragma once
#include <memory>

#include "platform/Services.h"

namespace kestrova::net {

class NetIoThread;

// The game server's connections: Socket.IO 5 over Engine.IO 4 over a
// WebSocket (TLS for https:// and wss://). All connections of one factory
// share one I/O thread (its own, or the one given to share with the engine's
// HTTP client), stopped when the factory, its last connection and whatever
// else shares it have gone.
class SocketIoFactory : public SocketFactory {
public:
    SocketIoFactory();
    explicit SocketIoFactory(std::shared_ptr<NetIoThread> io);
    ~SocketIoFactory() override;
    std::unique_ptr<SocketConnection> create(const std::string& url, const SocketOptions& options,
                                             MainThreadPoster post) override;

private:
    std::shared_ptr<NetIoThread> io_;
};

}  // namespace kestrova::net
