#pragma once
#include <string>
#include <utility>
#include <vector>

#include "session/EventSender.h"

namespace kestrova::testing {

// What the match would have sent to the game server.
struct SentEvents : EventSender {
    std::vector<std::pair<std::string, std::string>> events;
    std::vector<std::string> results;
    int leaves = 0;       // "leaveGame" requests
    int disconnects = 0;  // connections closed
    void sendEvent(const std::string& code, const std::string& data) override { events.emplace_back(code, data); }
    void sendGameResult(const std::string& id) override { results.push_back(id); }
    std::vector<int> dice;  // the roll numbers asked for ("throwDice")
    void throwDice(int rollNumber) override { dice.push_back(rollNumber); }
    void OnLeaveGame() override { ++leaves; }
    void disconnectSocket() override { ++disconnects; }
    std::vector<std::string> codes() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.first);
        return out;
    }
};

}  // namespace kestrova::testing
