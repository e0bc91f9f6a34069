/*
 * Wires the network services together in order of need, filling a slot only while it is null, so
 * that a service the platform already set stays and later ones are built on it.
 */
#include "platform/net/NetServices.h"

#include "platform/net/BeastHttpClient.h"
#include "platform/net/GraphFacebook.h"
#include "platform/net/HttpPictureLoader.h"
#include "platform/net/NetIoThread.h"
#include "platform/net/SocketIoFactory.h"

namespace kestrova::net {

void addNetServices(Platform& platform) {
    // One I/O thread for the engine's HTTP exchanges and its game server
    // connections.
    auto io = std::make_shared<NetIoThread>();
    // Comes before Facebook and the pictures, which are handed this pointer as it stands when they
    // are made.
    if (!platform.http) platform.http = std::make_shared<BeastHttpClient>(io);
    if (!platform.facebook)
        platform.facebook = std::make_shared<GraphFacebook>(platform.http, FacebookSettings::fromEnvironment());
    if (!platform.pictureDecoder) platform.pictureDecoder = std::make_shared<PictureSignatureDecoder>();
    if (!platform.pictures) platform.pictures = std::make_shared<HttpPictureLoader>(platform.http, platform.pictureDecoder);
    if (!platform.sockets) platform.sockets = std::make_shared<SocketIoFactory>(io);
}

}  // namespace kestrova::net
