#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "account/Constant.h"
#include "account/FacebookManager.h"
#include "account/GraphServer.h"
#include "account/ReferenceServer.h"
#include "app/OfflineMatch.h"
#include "menu/InitMenuScript.h"
#include "online/FakeSocket.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/headless/HeadlessEngine.h"
#include "platform/net/BeastHttpClient.h"
#include "platform/net/GraphFacebook.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

namespace kestrova::test {

// The start-up scene on the headless engine against the real reference
// server, which checks Facebook logins with the local Graph server; the
// game's Facebook service speaks to the same Graph server. Preferences are
// kept in memory and survive a restart of the engine (a new process).
class LoginFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        graph_ = new GraphServer();
        server_ = new ReferenceServer({{"FB_GRAPH_URL", graph_->backendUrl()}, {"FB_APP_TOKEN", GraphServer::appToken()}});
    }
    static void TearDownTestSuite() {
        delete server_;
        delete graph_;
        server_ = nullptr;
        graph_ = nullptr;
    }

    void SetUp() override {
        Log::setLevel(LogLevel::Error);
        pointAt(server_->apiUrl());
        graph().pendingPolls = 1;
        graph().grant = GraphServer::Grant::Granted;
        graph().tokenValid = true;
        graph().withPicture = true;
        graph().forgetRequests();
    }
    void TearDown() override {
        headless.reset();
        GameManager::recreate();
        ::unsetenv("KESTROVA_API_URL");
        Constant::load();
        Log::setLevel(LogLevel::Info);
    }

    static GraphServer& graph() { return *graph_; }
    static ReferenceServer& server() { return *server_; }

    void pointAt(const std::string& apiUrl) {
        ::setenv("KESTROVA_API_URL", apiUrl.c_str(), 1);
        ASSERT_FALSE(Constant::load().has_value());
    }

    // A new process: a fresh session and engine on the same stored preferences.
    void start() {
        headless.reset();
        GameManager::recreate();
        registerScenes();
        Platform network;
        network.http = std::make_shared<net::BeastHttpClient>();
        network.facebook = std::make_shared<net::GraphFacebook>(network.http, facebookSettings);
        // The menu's game-server client talks to no server of the machine's.
        network.sockets = std::make_shared<testing::FakeSockets>();
        headless = std::make_unique<HeadlessEngine>(1, prefs, network);
        engine().loadScene("LoginSplash");
        headless->settle();
    }

    // Runs until the start-up scene has settled on a screen, or the menu started.
    void settleScreen() {
        ASSERT_TRUE(headless->runUntil([this] { return menuStarted() || waitingOnPlayer(); }, 60))
            << "the start-up scene stayed on the splash";
    }
    // The login canvas, or the e-mail sign-in dialog, waits for the player.
    bool waitingOnPlayer() { return shown("LoginCanvas") || shown("IdLoginDialog") || shown("FacebookCodeDialog"); }
    bool menuStarted() {
        auto& gm = GameManager::Instance();
        return engine().sceneName() == "MenuScene" && gm.initMenuScript && gm.initMenuScript->started();
    }

    Engine& engine() { return headless->engine(); }
    Node* find(const std::string& name) { return engine().find(name); }
    bool shown(const std::string& name) {
        Node* n = find(name);
        return n && n->activeInHierarchy();
    }
    std::string text(const std::string& name) {
        Node* n = find(name);
        const Text* t = n ? n->get<Text>() : nullptr;
        return t ? t->text : "";
    }
    bool interactable(const std::string& name) {
        Node* n = find(name);
        const Button* b = n ? n->get<Button>() : nullptr;
        return b && b->interactable && n->activeInHierarchy();
    }
    bool tap(const std::string& name) { return headless->tap(name); }
    // Taps and lets a window's show or hide animation play out.
    bool tapAndWait(const std::string& name) {
        const bool tapped = tap(name);
        headless->advance(0.5);
        return tapped;
    }
    void type(const std::string& field, const std::string& text) { find(field)->get<InputField>()->setText(text); }
    // A start with this token stored for the e-mail route, run until the menu has started.
    void startWithToken(const std::string& token) {
        prefs->setString(StaticStrings::TokenKey, token);
        prefs->setString(StaticStrings::LoggedTypeKey, StaticStrings::LoggedTypeEmail);
        start();
        ASSERT_TRUE(headless->runUntil([this] { return menuStarted(); }, 60));
        headless->advance(0.5);
    }
    // The e-mail sign-in from the login canvas, as a person types it; true once the menu has started.
    bool signInByEmail(const std::string& email, const std::string& password) {
        if (!tap("IDLoginButton")) return false;
        type("LoginEmail", email);
        type("LoginPassword", password);
        return tap("LoginButton") && headless->runUntil([this] { return menuStarted(); }, 30);
    }
    FacebookManager& facebook() { return *GameManager::Instance().facebookManager; }

    // A new account made straight at the backend; its token.
    static std::string signUp(const std::string& email, const std::string& nick) {
        return signUpAnswer(email, nick).at("token").get<std::string>();
    }
    static void signOut(const std::string& token) { post("users/auth/sign_out", token, nlohmann::json::object()); }
    // The backend's answer to a sign-up made straight at it (by default the suite's server).
    static nlohmann::json signUpAnswer(const std::string& email, const std::string& nick,
                                       const std::string& apiUrl = "") {
        return post("users/auth/sign_up", "",
                    {{"user", {{"email", email}, {"password", "secret123"}, {"nick_name", nick}}}}, apiUrl);
    }
    // The balance the backend holds for the account of `token`.
    static std::int64_t backendCoins(const std::string& token) {
        net::BeastHttpClient http;
        HttpRequest request;
        request.url = server().apiUrl() + "users/auth/me";
        request.headers = {{"Authorization", token}};
        return nlohmann::json::parse(http.perform(request).body).at("user").at("coins").get<std::int64_t>();
    }

    std::shared_ptr<Preferences> prefs = std::make_shared<Preferences>("");
    // The game's Facebook app: the local Graph server's, unless a test says otherwise.
    net::FacebookSettings facebookSettings{graph().url(), GraphServer::kAppId, GraphServer::kClientToken};
    std::unique_ptr<HeadlessEngine> headless;

private:
    static nlohmann::json post(const std::string& path, const std::string& token, const nlohmann::json& body,
                               const std::string& apiUrl = "") {
        net::BeastHttpClient http;
        HttpRequest request;
        request.method = "POST";
        request.url = (apiUrl.empty() ? server().apiUrl() : apiUrl) + path;
        request.headers = {{"Content-Type", "application/json"}};
        if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
        request.body = body.dump();
        const HttpResponse response = http.perform(request);
        return nlohmann::json::parse(response.body);
    }

    static inline GraphServer* graph_ = nullptr;
    static inline ReferenceServer* server_ = nullptr;
};

}  // namespace kestrova::test
