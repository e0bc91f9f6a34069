#pragma once
// Accounts made on a running reference server over its REST API, for the
// tests and benches that connect to its game server.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "platform/net/BeastHttpClient.h"

namespace kestrova::test {

struct ServerAccount {
    std::string token;
    std::string id;
    // The connect auth object that carries the token.
    std::string authJson() const { return nlohmann::json{{"token", token}}.dump(); }
};

inline ServerAccount signUp(net::BeastHttpClient& http, const std::string& apiUrl, const std::string& name) {
    HttpRequest req;
    req.method = "POST";
    req.url = apiUrl + "users/auth/sign_up";
    req.headers = {{"Content-Type", "application/json"}};
    req.body = nlohmann::json{{"user", {{"email", name + "@example.com"}, {"password", "secret-pass-1"}, {"nick_name", name}}}}
                   .dump();
    const HttpResponse res = http.perform(req);
    const auto answer = nlohmann::json::parse(res.body, nullptr, false);
    if (res.status != 200 || !answer.is_object() || !answer.contains("token"))
        throw std::runtime_error("sign-up of " + name + " failed: HTTP " + std::to_string(res.status));
    return {answer.at("token").get<std::string>(), std::to_string(answer.at("user").at("id").get<long long>())};
}

}  // namespace kestrova::test
