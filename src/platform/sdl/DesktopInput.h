#pragma once
#include <SDL.h>

#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/sdl/Presentation.h"

namespace kestrova::sdl {

class SceneRenderer;

// Turns window events into the game's input: pointer taps on the top-most
// live button, the keyboard shortcuts of the match (Space/Enter roll, 1-4 pick
// a highlighted pawn, Escape closes or goes back) and editing of the focused
// input field (Tab moves the focus).
class DesktopInput {
public:
    DesktopInput(Engine& engine, const SceneRenderer& view, Presentation& presentation, double (*clock)());

    // True when the event changed what is on screen or what the game will do.
    bool handle(const SDL_Event& event);

    // Key handling without a window, for tests and the event loop alike.
    bool key(SDL_Keycode key, Uint16 mod);
    bool text(const char* utf8);

    // The live nodes of the scene and the persistent root, in draw order.
    static std::vector<Node*> liveNodes(Engine& engine);
    // The top-most live node of that name, or nullptr.
    static Node* topMost(Engine& engine, std::string_view name);
    // The pawn that key 1..4 chooses among the local seat's highlighted pawns.
    static Node* highlightedPawn(Engine& engine, int choice);

private:
    bool pointerDown(Vec2 p);
    bool pointerMove(Vec2 p);
    bool pointerUp(Vec2 p);
    bool tapNamed(std::string_view name);
    bool editKey(SDL_Keycode key, Uint16 mod);
    void focus(Node* field);
    void focusNext(bool backwards);
    void commit();
    InputField* focusedField() const;

    Engine& engine_;
    const SceneRenderer& view_;
    Presentation& presentation_;
    double (*clock_)();
};

}  // namespace kestrova::sdl
