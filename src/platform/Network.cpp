#include "platform/Network.h"

#include <dlfcn.h>

namespace kestrova {

namespace {

NetworkInstaller gInstaller = nullptr;

constexpr const char* kOffline = "this program does not go online";

class OfflineHttpClient : public HttpClient {
public:
    HttpResponse perform(const HttpRequest&) override { throw HttpError(kOffline); }
};

// What the session objects of an offline match ask at their start: never initialized, never logged in.
class OfflineFacebook : public Facebook {
public:
    bool isInitialized() const override { return false; }
    bool init() override { return false; }
    void activateApp() override {}
    std::optional<FacebookDeviceCode> startLogin(const std::vector<std::string>&, std::string& error) override {
        error = kOffline;
        return std::nullopt;
    }
    FacebookPollState pollLogin(std::string& error) override {
        error = kOffline;
        return FacebookPollState::Failed;
    }
    void cancelLogin() override {}
    bool isLoggedIn() const override { return false; }
    const FacebookAccessToken& currentAccessToken() const override { return none_; }
    FacebookGraphResult graphRequest(const std::string&) override { return {"", kOffline}; }

private:
    FacebookAccessToken none_;
};

class OfflinePictures : public PictureLoader {
public:
    std::optional<std::string> load(const std::string&, std::string& error) override {
        error = kOffline;
        return std::nullopt;
    }
};

class NoScreenshots : public Screenshots {
public:
    bool capture(const std::string&) override { return false; }
};

// The library's entry point, as it exports it (src/platform/net/NetLibrary.cpp).
constexpr const char* kEntry = "kestrova_add_net_services";

}  // namespace

void useNetwork(NetworkInstaller installer) { gInstaller = installer; }

std::optional<std::string> loadNetworkLibrary() {
    // Looked for through the program's run path: beside it in the build, in
    // ../lib/kestrova where it is installed. Kept loaded for the process: its
    // services outlive any one engine.
    void* library = ::dlopen("libkestrova-net.so", RTLD_NOW | RTLD_LOCAL);
    if (!library) return std::string("the network library could not be loaded: ") + ::dlerror();
    auto entry = reinterpret_cast<NetworkInstaller>(::dlsym(library, kEntry));
    if (!entry) return std::string("the network library has no ") + kEntry;
    useNetwork(entry);
    return std::nullopt;
}

void addPlatformServices(Platform& platform) {
    if (gInstaller) gInstaller(platform);
    if (!platform.http) platform.http = std::make_shared<OfflineHttpClient>();
    if (!platform.facebook) platform.facebook = std::make_shared<OfflineFacebook>();
    if (!platform.pictures) platform.pictures = std::make_shared<OfflinePictures>();
    if (!platform.screenshots) platform.screenshots = std::make_shared<NoScreenshots>();
}

}  // namespace kestrova
