#pragma once
// A local stand-in for the parts of Facebook's Graph API the game and the
// reference server use: the device login ("device/login",
// "device/login_status"), "me" with the fields asked for, the picture, and
// "debug_token" for the server's check of an access token. Runs on
// 127.0.0.1 on a free port in a thread of its own. The reference server is
// given backendUrl(): the path prefix tells its requests from the game's.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "account/LocalHttpServer.h"

namespace kestrova::test {

class GraphServer {
public:
    static constexpr const char* kAppId = "4242";
    static constexpr const char* kClientToken = "client-token";
    static constexpr const char* kAppSecret = "app-secret";
    static constexpr const char* kUserCode = "KEST-ROVA";

    enum class Grant { Granted, Denied, Expired };

    // What the next logins do; set before they run.
    std::atomic<int> pendingPolls{1};  // "authorization pending" answers before the end
    std::atomic<Grant> grant{Grant::Granted};
    std::atomic<bool> tokenValid{true};  // what debug_token says
    std::atomic<bool> withPicture{true};
    std::string userId = "1001";
    std::string name = "Graph Name";

    GraphServer() {
        http_.server.Post(route("/device/login"), [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            if (req.get_param_value("access_token") != std::string(kAppId) + "|" + kClientToken) {
                res.status = 400;
                res.set_content(R"({"error":{"message":"bad client token","code":190}})", "application/json");
                return;
            }
            std::lock_guard lock(mutex_);
            scope_ = req.get_param_value("scope");
            polls_ = 0;
            res.set_content(nlohmann::json{{"code", "device-code"},
                                           {"user_code", kUserCode},
                                           {"verification_uri", "https://www.facebook.com/device"},
                                           {"expires_in", 420},
                                           {"interval", 5}}
                                .dump(),
                            "application/json");
        });
        http_.server.Post(route("/device/login_status"), [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            int polls = 0;
            {
                std::lock_guard lock(mutex_);
                polls = ++polls_;
            }
            if (req.get_param_value("code") != "device-code") return error(res, 100, 0);
            if (polls <= pendingPolls) return error(res, 31, 1349174);
            if (grant == Grant::Denied) return error(res, 31, 1349173);
            if (grant == Grant::Expired) return error(res, 31, 1349152);
            res.set_content(nlohmann::json{{"access_token", accessToken()}, {"expires_in", 5183944}}.dump(),
                            "application/json");
        });
        http_.server.Get(route("/me"), [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            if (req.get_header_value("Authorization") != "Bearer " + accessToken()) return error(res, 190, 0, 400);
            const std::string fields = req.get_param_value("fields");
            nlohmann::json me{{"id", userId}};
            if (fields.find("name") != std::string::npos) me["name"] = name;
            if (fields.find("email") != std::string::npos) me["email"] = "graph@example.com";
            if (fields.find("picture") != std::string::npos && withPicture)
                me["picture"] = {{"data", {{"url", url() + "/picture.png"}, {"width", 200}, {"height", 200}}}};
            res.set_content(me.dump(), "application/json");
        });
        http_.server.Get(route("/picture.png"), [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0'), "image/png");
        });
        http_.server.Get(route("/debug_token"), [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            if (req.get_header_value("Authorization") != "Bearer " + appToken()) return error(res, 190, 0, 400);
            const bool ok = tokenValid && req.get_param_value("input_token") == accessToken();
            res.set_content(
                nlohmann::json{{"data", {{"is_valid", ok}, {"user_id", userId}, {"app_id", kAppId}}}}.dump(),
                "application/json");
        });
        // One request per connection: stopping never waits for an idle client.
        http_.server.set_keep_alive_max_count(1);
        http_.start();
    }

    // The routes use the members below: the server stops first.
    ~GraphServer() {
        release();
        http_.stop();
    }

    std::string url() const { return http_.url(); }
    std::string backendUrl() const { return url() + kBackendPrefix; }
    std::string accessToken() const { return "EAA-token-of-" + userId; }
    // The app access token the reference server checks logins with.
    static std::string appToken() { return std::string(kAppId) + "|" + kAppSecret; }

    std::string scope() {
        std::lock_guard lock(mutex_);
        return scope_;
    }
    // Paths asked for, with their "fields" value ("/me?picture.width(200).height(200)");
    // the reference server's own requests start with "backend:".
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void forgetRequests() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }
    int count(const std::string& path) {
        int n = 0;
        for (const auto& r : requests())
            if (r == path) ++n;
        return n;
    }

    // A slow Graph: the next request of the game's for `path` (as requests()
    // names it) is held until release(), or for kLongestHold at most.
    static constexpr auto kLongestHold = std::chrono::seconds(8);
    void holdNext(const std::string& path) {
        std::lock_guard lock(mutex_);
        holdPath_ = path;
        released_ = false;
    }
    // True while such a request waits here.
    bool holding() {
        std::lock_guard lock(mutex_);
        return holding_;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        releasedCv_.notify_all();
    }

private:
    static inline const std::string kBackendPrefix = "/backend";

    // Each route answers both at its own path and under the backend's prefix.
    static std::string route(const std::string& path) { return "(?:" + kBackendPrefix + ")?" + path; }

    void record(const httplib::Request& req) {
        std::unique_lock lock(mutex_);
        const std::string fields = req.get_param_value("fields");
        // The reference server asks too (for the e-mail of a login); its
        // requests are kept apart so the counts speak of the game's own.
        std::string path = req.path;
        std::string who;
        if (path.starts_with(kBackendPrefix)) {
            path.erase(0, kBackendPrefix.size());
            who = "backend:";
        }
        requests_.push_back(who + path + (fields.empty() ? "" : "?" + fields));
        if (holdPath_.empty() || requests_.back() != holdPath_) return;
        holdPath_.clear();
        holding_ = true;
        releasedCv_.wait_for(lock, kLongestHold, [this] { return released_; });
        holding_ = false;
    }
    static void error(httplib::Response& res, int code, int subcode, int status = 400) {
        res.status = status;
        res.set_content(nlohmann::json{{"error", {{"message", "graph error"}, {"code", code}, {"error_subcode", subcode}}}}
                            .dump(),
                        "application/json");
    }

    LocalHttpServer http_;
    std::mutex mutex_;
    std::string scope_;
    int polls_ = 0;
    std::vector<std::string> requests_;
    std::string holdPath_;
    bool holding_ = false;
    bool released_ = false;
    std::condition_variable releasedCv_;
};

}  // namespace kestrova::test
