/*
 * Joins a base address with a table of paths to make the account backend's addresses, and keeps
 * the result in one Settings object built on first use. The accessors go through settings(), which
 * runs load() once; load() writes into that same object. A reference handed out earlier therefore
 * stays valid and shows the new text after a later load().
 */
#include "account/Constant.h"

#include <cstdlib>
#include <iterator>

namespace kestrova {

namespace {

// By RequestType; LoginAuth has no path.
constexpr const char* kApiPaths[] = {"users/auth/sign_in",       "users/auth/sign_up", "users/auth/update_profile",
                                     "users/auth/me",            "users/auth/social_sign_in", "",
                                     "users/auth/sign_out",     "users/wheel",        "users/wheel/spin",
                                     "users/shop",              "users/shop/buy",
                                     "users/auth/reset_password"};
// Compares the counts only: endpoints() runs to the size of Endpoints and would read past a
// shorter table. The order must be kept in step with RequestType by hand.
static_assert(std::size(kApiPaths) == std::tuple_size_v<Endpoints>);

struct Settings {
    std::string baseApiUrl = KESTROVA_DEFAULT_API_URL;
    std::string socketUrl = KESTROVA_DEFAULT_SOCKET_URL;
    // Must stay below baseApiUrl: members are initialised in the order declared, and this one
    // reads it.
    Endpoints api = Constant::endpoints(baseApiUrl);
    bool loaded = false;
};

Settings& settings() {
    static Settings s;
    if (!s.loaded) {
        // Set before load(), which calls settings() itself; the other way round the two would call
        // each other without end.
        s.loaded = true;
        Constant::load();
    }
    return s;
}

std::string environment(const char* name) {
    // getenv gives null for an unset variable; "" stands for that too, so load() treats unset and
    // empty alike.
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

const std::string& Constant::BASE_API_URL() { return settings().baseApiUrl; }
const std::string& Constant::SOCKET_URL() { return settings().socketUrl; }
const Endpoints& Constant::API() { return settings().api; }

std::optional<std::string> Constant::checkApiUrl(const std::string& url) {
    const std::string suffix = "/api/v1/";
    if (!startsWith(url, "http://") && !startsWith(url, "https://")) return "it is not an http or https address";
    const std::size_t hostStart = url.find("://") + 3;
    if (url.size() < hostStart + 1 + suffix.size() || url.compare(url.size() - suffix.size(), suffix.size(), suffix) != 0)
        return "it does not end in " + suffix;
    if (url.find_first_of(" \t\r\n") != std::string::npos) return "it contains white space";
    return std::nullopt;
}

Endpoints Constant::endpoints(const std::string& baseApiUrl) {
    Endpoints api;
    // An empty path leaves its entry empty instead of giving the bare base address.
    for (std::size_t i = 0; i < api.size(); ++i)
        if (*kApiPaths[i]) api[i] = baseApiUrl + kApiPaths[i];
    return api;
}

std::optional<std::string> Constant::load() {
    Settings& s = settings();
    std::optional<std::string> refused;
    std::string api = environment("KESTROVA_API_URL");
    if (!api.empty()) {
        if (auto why = checkApiUrl(api)) {
            refused = "KESTROVA_API_URL is not used: " + *why;
            api.clear();
        }
    }
    s.baseApiUrl = api.empty() ? KESTROVA_DEFAULT_API_URL : api;
    s.api = endpoints(s.baseApiUrl);
    const std::string socket = environment("KESTROVA_SOCKET_URL");
    s.socketUrl = socket.empty() ? KESTROVA_DEFAULT_SOCKET_URL : socket;
    return refused;
}

}  // namespace kestrova
