#pragma once
#include <memory>
#include <string>

#include "platform/Services.h"

namespace kestrova::net {

struct FacebookSettings {
    std::string graphUrl;     // e.g. https://graph.facebook.com/v19.0, no trailing '/'
    std::string appId;
    std::string clientToken;  // a client token, not the app secret
    int timeoutMs = 12000;

    // KESTROVA_FB_GRAPH_URL, KESTROVA_FB_APP_ID, KESTROVA_FB_CLIENT_TOKEN over
    // the compiled defaults.
    static FacebookSettings fromEnvironment();
};

// Facebook's Login for Devices over the Graph API: "device/login" gives the
// code the player types at the shown address, "device/login_status" is
// polled until it hands out the access token. The tokens travel in request
// bodies and headers, never in an address.
class GraphFacebook : public Facebook {
public:
    GraphFacebook(std::shared_ptr<HttpClient> http, FacebookSettings settings);

    bool isInitialized() const override { return initialized_; }
    bool init() override;
    void activateApp() override;
    std::optional<FacebookDeviceCode> startLogin(const std::vector<std::string>& permissions, std::string& error) override;
    FacebookPollState pollLogin(std::string& error) override;
    void cancelLogin() override { code_.clear(); }
    bool isLoggedIn() const override { return !token_.tokenString.empty(); }
    const FacebookAccessToken& currentAccessToken() const override { return token_; }
    FacebookGraphResult graphRequest(const std::string& query) override;

private:
    HttpResponse post(const std::string& path, const std::string& form);
    std::string clientAccess() const { return settings_.appId + "|" + settings_.clientToken; }

    std::shared_ptr<HttpClient> http_;
    FacebookSettings settings_;
    bool initialized_ = false;
    std::string code_;  // the device code of the login being polled
    FacebookAccessToken token_;
};

// Percent-encoding for form bodies and query values.
std::string formEncode(const std::string& text);

}  // namespace kestrova::net
