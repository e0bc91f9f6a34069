#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrova {

// The account backend's operations; the value indexes `Constant::API()`.
// `LoginAuth` has no address and is refused by the transport.
enum class RequestType : std::int32_t {
    Login = 0,
    Signup = 1,
    updateProfile = 2,
    me = 3,
    socialLogin = 4,
    LoginAuth = 5,
    signOut = 6,
    wheel = 7,
    wheelSpin = 8,
    shop = 9,
    shopBuy = 10,
    resetPassword = 11
};

// Endpoint addresses indexed by RequestType; LoginAuth's entry is empty.
using Endpoints = std::array<std::string, 12>;

enum class ApiType : std::int32_t { GET = 0, POST = 1, PUT = 2 };

// Server addresses: the compiled defaults, or KESTROVA_API_URL and
// KESTROVA_SOCKET_URL when set. Read once when first asked for; load() reads
// the environment again (tools and tests that start a server of their own).
struct Constant {
    static const std::string& BASE_API_URL();
    static const std::string& SOCKET_URL();
    static const Endpoints& API();

    // Re-reads the environment; an unset variable gives the compiled default.
    // A KESTROVA_API_URL that is not an http(s) address ending in "/api/v1/"
    // is refused (the default stands) and the reason returned.
    static std::optional<std::string> load();

    // Why `url` cannot be the REST root, or nothing.
    static std::optional<std::string> checkApiUrl(const std::string& url);
    static Endpoints endpoints(const std::string& baseApiUrl);
};

}  // namespace kestrova
