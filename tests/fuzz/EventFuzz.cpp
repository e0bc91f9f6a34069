// Relayed match events from other clients are outside input: whatever their
// content, a receiving board must stay consistent and nothing may crash.
// Input: events separated by '\n', each "<code>:<content>"; the code "leave"
// stands for the game server's report that the player of that id has left.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/OfflineMatch.h"
#include "match/GameGUIController.h"
#include "online/PlayFabManager.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessEngine.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPawnController.h"
#include "rules/LudoRules.h"
#include "session/GameManager.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        Log::setLevel(LogLevel::Off);
        registerScenes();
        return true;
    }();
    (void)once;
    GameManager::recreate();
    auto& gm = GameManager::Instance();
    gm.UserID = "1";
    gm.opponentsIDs = {"2", "_BOT0", "3"};
    gm.opponentsNames = {"P2", "B", "P3"};
    gm.mode = static_cast<MyGameMode>(size > 0 ? data[0] % 3 : 0);
    gm.isOfflineMode = true;
    HeadlessEngine h(size);
    ensureSessionObjects(h.engine());
    gm.playfabManager->extractBotMoves("6,5,4,3,2,1;2,2,2,2,2,2");
    h.engine().loadScene("GameScene");
    h.settle();
    h.settle();

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t from = 0;
    while (from <= input.size()) {
        std::size_t end = input.find('\n', from);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view event = input.substr(from, end - from);
        const std::size_t colon = event.find(':');
        const std::string code(event.substr(0, colon));
        const std::string content(colon == std::string_view::npos ? std::string_view() : event.substr(colon + 1));
        if (code == "leave") {
            if (gm.gameGUIController) gm.gameGUIController->OnPhotonPlayerDisconnected(content);
        } else {
            // The receivers in the order the game-server client hands them over.
            if (gm.gameGUIController) gm.gameGUIController->OnEvent(code, content);
            if (gm.ludoGameController) gm.ludoGameController->OnEvent(code, content);
            if (gm.playfabManager) gm.playfabManager->OnEvent(code, content);
        }
        h.advance(0.4);
        from = end + 1;
    }
    // The board is checked between moves (a walking pawn stands on no square).
    const auto still = [&gm] {
        for (const auto& seat : gm.playerObjects)
            for (const auto& p : seat->pawns)
                if (p && p->moving()) return false;
        return true;
    };
    h.runUntil(still, 30);
    if (gm.ludoGameController && still()) {
        const std::string fault = rules::checkInvariants(gm.ludoGameController->board);
        if (!fault.empty()) {
            std::fprintf(stderr, "inconsistent board: %s\n", fault.c_str());
            __builtin_trap();
        }
    }
    return 0;
}
