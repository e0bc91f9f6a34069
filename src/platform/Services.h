#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kestrova {

class Preferences;

// Sounds are named ("dice_roll", "step", ...); the desktop synthesizes them.
class Audio {
public:
    virtual ~Audio() = default;
    virtual void play(const std::string& sound) = 0;
    virtual void stop(const std::string& sound) = 0;
    virtual void setVolume(float volume) = 0;  // 0 or 1 as the game sets it
};

class Vibration {
public:
    virtual ~Vibration() = default;
    virtual void vibrate() = 0;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void share(const std::string& title, const std::string& text) = 0;
};

// Local notifications by id: scheduling one again moves it; cancelling an
// id with nothing pending does nothing.
class Notifications {
public:
    virtual ~Notifications() = default;
    virtual void schedule(int id, const std::string& title, const std::string& message, double secondsFromNow) = 0;
    virtual void cancel(int id) = 0;
};

class Device {
public:
    virtual ~Device() = default;
    virtual bool internetReachable() = 0;
    virtual std::string uniqueId() = 0;
    virtual void keepScreenAwake(bool on) = 0;
    virtual void quit() = 0;
};

// The device's decimal mark; only the short coin format follows it.
class NumberLocale {
public:
    virtual ~NumberLocale() = default;
    virtual char decimalMark() const = 0;
};

// One HTTP exchange, synchronous on the calling thread; clients may be used
// from several threads at once.
struct HttpRequest {
    std::string method = "GET";  // "GET", "POST" or "PUT"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // sent as given for POST and PUT, with its length in bytes
    int timeoutMs = 12000;
    std::size_t maxResponseBytes = 4 * 1024 * 1024;  // a longer answer is a failure
    // Set from another thread to give up at once (HttpError); may be empty.
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

// Time-out, refused connection, name or network failure, an answer too long.
// The message names the kind of failure, never a header or a body.
class HttpError : public std::runtime_error {
public:
    explicit HttpError(const std::string& what, bool timedOut = false)
        : std::runtime_error(what), timedOut_(timedOut) {}
    // No answer within the request's time-out.
    bool timedOut() const { return timedOut_; }

private:
    bool timedOut_;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Any status the server sent comes back; only the exchange failing throws HttpError.
    virtual HttpResponse perform(const HttpRequest& request) = 0;
};

// Facebook through the Login for Devices flow: the player opens an address on
// another device and types a code; the game polls until the login is granted,
// refused or expired.
struct FacebookDeviceCode {
    std::string userCode;
    std::string verificationUri;
    int expiresInSeconds = 0;
    int intervalSeconds = 5;
};

enum class FacebookPollState { Pending, SlowDown, LoggedIn, Expired, Denied, Failed };

struct FacebookAccessToken {
    std::string userId;
    std::string tokenString;  // only to the backend and the Graph API; never logged or stored
};

// A graph answer: the raw JSON text, or an error text (never containing a token).
struct FacebookGraphResult {
    std::string rawResult;
    std::string error;
};

class Facebook {
public:
    virtual ~Facebook() = default;
    // The app id and client token are set: logins can be asked for.
    virtual bool isInitialized() const = 0;
    virtual bool init() = 0;
    virtual void activateApp() = 0;
    // Step one of a login: the code to show. Empty, with `error` set, on a failure.
    virtual std::optional<FacebookDeviceCode> startLogin(const std::vector<std::string>& permissions,
                                                         std::string& error) = 0;
    // One poll of the login started last; LoggedIn makes the access token current.
    virtual FacebookPollState pollLogin(std::string& error) = 0;
    virtual void cancelLogin() = 0;
    virtual bool isLoggedIn() const = 0;
    virtual const FacebookAccessToken& currentAccessToken() const = 0;
    // A GET of the Graph API for the logged-in player ("me?fields=name,email").
    virtual FacebookGraphResult graphRequest(const std::string& query) = 0;
};

// Downloads a picture and makes it a sprite; returns the sprite's name, or
// nothing (with `error` set) when the download or the picture failed.
class PictureLoader {
public:
    virtual ~PictureLoader() = default;
    virtual std::optional<std::string> load(const std::string& url, std::string& error) = 0;
};

// Turns the bytes of a downloaded picture into a sprite under `sprite`; false
// when they are no picture it can read. Headless keeps the name only.
class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    virtual bool decode(const std::string& sprite, const std::string& bytes) = 0;
};

// Writes what the screen shows to a PNG file.
class Screenshots {
public:
    virtual ~Screenshots() = default;
    virtual bool capture(const std::string& path) = 0;
};

// The game server's Socket.IO connection (Engine.IO 4 over WebSocket, one
// namespace "/"). Made closed (no automatic open); every callback runs on the
// main thread, through the poster given at creation, and none runs after the
// connection object is gone.
struct SocketOptions {
    bool reconnection = true;
    int reconnectionAttempts = -1;  // -1: no limit
    int reconnectionDelayMs = 1000;
    int reconnectionDelayMaxMs = 5000;
    double randomizationFactor = 0.5;
    int timeoutMs = 20000;  // opening the connection, up to the namespace's accept
    // The connect packet's auth object, as JSON text ("" sends none): {"token":".."}.
    std::string authJson;
    // Work a headless virtual clock waits for (Engine::beginBackgroundWork and
    // endBackgroundWork; either may be empty): begun on the main thread as an
    // attempt to connect starts (open(), each reconnection), ended when it is
    // connected or has failed, so game time stands still during a handshake.
    // A connection that is up and idle holds none.
    std::function<void()> beginBackgroundWork;
    std::function<void()> endBackgroundWork;
};

class SocketConnection {
public:
    virtual ~SocketConnection() = default;
    // The first argument of a server event as JSON text ("" when it had none).
    using EventHandler = std::function<void(const std::string& argumentJson)>;
    virtual void onConnect(std::function<void()> handler) = 0;
    // Engine.IO/Socket.IO reasons: "io server disconnect" (no reconnection follows), "transport close",
    // "transport error", "ping timeout", "parse error"; after close(), "io client disconnect".
    virtual void onDisconnect(std::function<void(const std::string& reason)> handler) = 0;
    // A failed attempt (reconnection goes on) or a refused connect packet (its
    // message; not retried: open() again to try anew).
    virtual void onError(std::function<void(const std::string& message)> handler) = 0;
    // One handler per event name (a second replaces the first), as for the three above.
    virtual void on(const std::string& event, EventHandler handler) = 0;
    virtual void open() = 0;
    // Deliberate: no reconnection follows.
    virtual void close() = 0;
    // `42["event","argument"]`: one string argument. Dropped (and false) while not connected.
    virtual bool emit(const std::string& event, const std::string& argument) = 0;
    virtual bool connected() const = 0;
};

// Runs a callback on the main thread (the engine's post).
using MainThreadPoster = std::function<void(std::function<void()>)>;

class SocketFactory {
public:
    virtual ~SocketFactory() = default;
    // `url` is the server's root ("http://host:port", "https://..."); the path "/socket.io/" is added.
    virtual std::unique_ptr<SocketConnection> create(const std::string& url, const SocketOptions& options,
                                                     MainThreadPoster post) = 0;
};

// Services left empty here get the standard ones when the engine is made
// (platform/Network.h): in a program that goes online, the HTTP client,
// Facebook over the Graph API with the settings of the environment, picture
// downloads over the same client, and the Socket.IO client.
struct Platform {
    std::shared_ptr<Audio> audio;
    std::shared_ptr<Vibration> vibration;
    std::shared_ptr<ShareSheet> share;
    std::shared_ptr<Notifications> notifications;
    std::shared_ptr<Device> device;
    std::shared_ptr<NumberLocale> locale;
    std::shared_ptr<Preferences> prefs;
    std::shared_ptr<HttpClient> http = nullptr;
    std::shared_ptr<Facebook> facebook = nullptr;
    std::shared_ptr<PictureDecoder> pictureDecoder = nullptr;
    std::shared_ptr<PictureLoader> pictures = nullptr;
    std::shared_ptr<Screenshots> screenshots = nullptr;
    std::shared_ptr<SocketFactory> sockets = nullptr;
};

}  // namespace kestrova
