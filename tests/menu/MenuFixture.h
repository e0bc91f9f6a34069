#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "account/StaticGameVariablesController.h"
#include "app/OfflineMatch.h"
#include "online/FakeSocket.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/headless/HeadlessEngine.h"
#include "session/GameManager.h"

namespace kestrova::testing {

// "MenuScene" on the headless engine, with the shared picture container the
// start-up scene would have left, preferences kept in memory unless a test
// gives a folder, and the game-server client on a connection the test plays
// (none opens unless the test accepts it, so no server near by is reached).
class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setLevel(LogLevel::Error);
        GameManager::recreate();
        registerScenes();
        network.sockets = sockets;
    }
    void TearDown() override {
        headless.reset();
        GameManager::recreate();
        Log::setLevel(LogLevel::Info);
    }

    // Builds the engine (once) and loads the menu.
    void openMenu() {
        if (!headless) {
            headless = std::make_unique<HeadlessEngine>(1, prefs, network);
            Node& container = engine().persistentRoot().addChild("StaticGameVariablesContainer");
            container.add<StaticGameVariablesController>();
        }
        engine().loadScene("MenuScene");
        headless->settle();
        headless->settle();
    }

    Engine& engine() { return headless->engine(); }
    GameManager& session() { return GameManager::Instance(); }

    Node& node(const std::string& name) {
        Node* n = engine().find(name);
        if (!n) throw std::runtime_error("no node " + name);
        return *n;
    }
    Node& node(const std::string& parent, const std::string& name) {
        Node* n = node(parent).find(name);
        if (!n) throw std::runtime_error("no node " + name + " under " + parent);
        return *n;
    }
    Text& text(const std::string& name) { return *node(name).get<Text>(); }
    bool shown(const std::string& name) { return node(name).activeInHierarchy(); }
    // Taps a button and lets a window's show or hide animation play out.
    bool tap(Node& n) {
        const bool tapped = headless->tap(n);
        headless->advance(0.5);
        return tapped;
    }
    bool tap(const std::string& name) { return tap(node(name)); }

    std::shared_ptr<Preferences> prefs = std::make_shared<Preferences>("");
    // Network services of a test's own; the real clients stand in for the ones left empty.
    Platform network;
    std::shared_ptr<FakeSockets> sockets = std::make_shared<FakeSockets>();
    std::unique_ptr<HeadlessEngine> headless;
};

}  // namespace kestrova::testing
