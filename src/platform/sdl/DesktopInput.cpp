/*
 * Routes SDL events by kind. Mouse positions are converted to design coordinates and tested
 * against the engine's nodes; keys go to the focused input field first and then to the game's
 * shortcuts, and typed text goes to the focused field only. The pressed button, the focus and the
 * text being edited live in the shared Presentation, while game actions end in the engine's tap()
 * or tapAt(). Each edit loads the field's text into the editing state, changes it there and writes
 * it back through commit().
 */
#include "platform/sdl/DesktopInput.h"

#include <cmath>
#include <string>

#include "platform/sdl/SceneRenderer.h"

namespace kestrova::sdl {

namespace {
void collect(Node& node, std::vector<Node*>& out) {
    // An inactive node leaves out its whole subtree. Parents go in before their children, the
    // order that topMost() and the Escape key rely on.
    if (!node.active()) return;
    out.push_back(&node);
    for (const auto& c : node.children()) collect(*c, out);
}

bool contains(const Node& node, Vec2 p) {
    // The local origin is the node's centre, so a node 100 wide takes local x from -50 to 50,
    // edges included.
    const Vec2 local = node.toLocal(p);
    return std::abs(local.x) <= node.size.x / 2 && std::abs(local.y) <= node.size.y / 2;
}
}  // namespace

DesktopInput::DesktopInput(Engine& engine, const SceneRenderer& view, Presentation& presentation, double (*clock)())
    : engine_(engine), view_(view), presentation_(presentation), clock_(clock) {}

std::vector<Node*> DesktopInput::liveNodes(Engine& engine) {
    std::vector<Node*> out;
    collect(engine.sceneRoot(), out);
    // Second, so that persistent nodes count as lying above those of the scene.
    collect(engine.persistentRoot(), out);
    return out;
}

Node* DesktopInput::topMost(Engine& engine, std::string_view name) {
    // The last match wins, as later nodes are drawn over earlier ones.
    Node* found = nullptr;
    for (Node* n : liveNodes(engine))
        if (n->name() == name) found = n;
    return found;
}

Node* DesktopInput::highlightedPawn(Engine& engine, int choice) {
    // Counts highlighted pawns, not pawn numbers: with active rings on Pawn_0_1 and Pawn_0_3 only,
    // choice 2 gives Pawn_0_3 and choice 3 gives nullptr.
    int seen = 0;
    for (int i = 0; i < 4; ++i) {
        Node* pawn = topMost(engine, "Pawn_0_" + std::to_string(i));
        if (!pawn) continue;
        Node* ring = pawn->child("Highlight");
        if (!ring || !ring->active()) continue;
        if (++seen == choice) return pawn;
    }
    return nullptr;
}

bool DesktopInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            return pointerDown(view_.toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        case SDL_MOUSEMOTION:
            if (!(e.motion.state & SDL_BUTTON_LMASK)) return false;
            return pointerMove(view_.toDesign(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            return pointerUp(view_.toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        case SDL_KEYDOWN: return key(e.key.keysym.sym, e.key.keysym.mod);
        case SDL_TEXTINPUT: return text(e.text.text);
        default: return false;
    }
}

bool DesktopInput::pointerDown(Vec2 p) {
    // An input field under the pointer takes the focus; anywhere else drops it.
    Node* fieldHit = nullptr;
    for (Node* n : liveNodes(engine_))
        if (n->get<InputField>() && contains(*n, p)) fieldHit = n;
    if (fieldHit != presentation_.focused.get()) focus(fieldHit);
    Node* hit = engine_.hitTest(p);
    auto* button = hit ? hit->get<Button>() : nullptr;
    // Only an interactable button can be pressed. A press anywhere else clears the old one, so the
    // release that follows taps nothing.
    presentation_.pressed = button && button->interactable ? hit : nullptr;
    presentation_.pressedInside = presentation_.pressed.get() != nullptr;
    return true;
}

bool DesktopInput::pointerMove(Vec2 p) {
    if (!presentation_.pressed) return false;
    const bool inside = engine_.hitTest(p) == presentation_.pressed.get();
    // Only crossing the button's edge changes the picture; other movement reports false.
    if (inside == presentation_.pressedInside) return false;
    presentation_.pressedInside = inside;
    return true;
}

bool DesktopInput::pointerUp(Vec2 p) {
    // Read before the state is cleared. The clearing comes before tapAt(), so whatever the tap
    // sets off finds no button still pressed.
    Node* pressed = presentation_.pressed.get();
    presentation_.pressed = nullptr;
    presentation_.pressedInside = false;
    // A click: released over the same button it went down on.
    if (pressed && engine_.hitTest(p) == pressed) engine_.tapAt(p);
    return true;
}

bool DesktopInput::tapNamed(std::string_view name) {
    Node* n = topMost(engine_, name);
    auto* b = n ? n->get<Button>() : nullptr;
    if (!b || !b->interactable) return false;
    engine_.tap(*n);
    return true;
}

bool DesktopInput::key(SDL_Keycode key, Uint16 mod) {
    // A focused field gets the key first, and when editKey() returns false the shortcuts below
    // still see it. A focus whose node has gone inactive or has no InputField is dropped, and the
    // key then acts as a shortcut.
    if (presentation_.focused && focusedField()) {
        if (editKey(key, mod)) return true;
    } else if (presentation_.focused) {
        focus(nullptr);
    }
    switch (key) {
        case SDLK_SPACE:
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return tapNamed("Dice_0");
        case SDLK_1:
        case SDLK_2:
        case SDLK_3:
        case SDLK_4:
        case SDLK_KP_1:
        case SDLK_KP_2:
        case SDLK_KP_3:
        case SDLK_KP_4: {
            // Keypad key codes are larger than those of the digit row, so one comparison tells
            // them apart: SDLK_3 gives 2 + 1 = 3, and so does SDLK_KP_3.
            const int choice = key >= SDLK_KP_1 ? static_cast<int>(key - SDLK_KP_1) + 1 : static_cast<int>(key - SDLK_1) + 1;
            Node* pawn = highlightedPawn(engine_, choice);
            if (!pawn) return false;
            engine_.tap(*pawn);
            return true;
        }
        case SDLK_ESCAPE: {
            // Whichever of the two lies on top.
            Node* close = topMost(engine_, "CloseButton");
            Node* back = topMost(engine_, "BackButton");
            const auto nodes = liveNodes(engine_);
            auto order = [&](Node* n) {
                for (std::size_t i = 0; i < nodes.size(); ++i)
                    if (nodes[i] == n) return static_cast<long>(i);
                return -1L;
            };
            // A missing button ranks -1, below every live node. With neither present, -1 > -1 is
            // false and target becomes back, which is null, so the key goes unhandled.
            Node* target = order(close) > order(back) ? close : back;
            auto* b = target ? target->get<Button>() : nullptr;
            if (!b || !b->interactable) return false;
            engine_.tap(*target);
            return true;
        }
        case SDLK_TAB: focusNext(mod & KMOD_SHIFT); return true;
        default: return false;
    }
}

InputField* DesktopInput::focusedField() const {
    Node* n = presentation_.focused.get();
    if (!n || !n->activeInHierarchy()) return nullptr;
    return n->get<InputField>();
}

void DesktopInput::focus(Node* field) {
    presentation_.focused = field;
    presentation_.caretSince = clock_();
    if (field) {
        // A non-null node must carry an InputField, as this reads it unchecked; pointerDown() and
        // focusNext() pick only such nodes.
        presentation_.editing.text = field->get<InputField>()->text;
        presentation_.editing.end(false);
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

void DesktopInput::focusNext(bool backwards) {
    std::vector<Node*> fields;
    for (Node* n : liveNodes(engine_))
        if (n->get<InputField>()) fields.push_back(n);
    if (fields.empty()) return;
    // The value fields.size() stands for "none focused". Going backwards adds size - 1 instead of
    // subtracting 1, which would wrap below zero in an unsigned type: from field 0 of 3, (0 + 2) %
    // 3 = 2.
    std::size_t at = fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == presentation_.focused.get()) at = i;
    std::size_t next;
    if (at == fields.size())
        next = backwards ? fields.size() - 1 : 0;
    else
        next = (at + (backwards ? fields.size() - 1 : 1)) % fields.size();
    focus(fields[next]);
}

void DesktopInput::commit() {
    InputField* field = focusedField();
    if (!field) return;
    field->setText(presentation_.editing.text);
    // Read back from the field, so the editing state holds what the field really kept after
    // setText().
    presentation_.editing.text = field->text;
    presentation_.editing.clamp();
    presentation_.caretSince = clock_();
}

bool DesktopInput::text(const char* utf8) {
    InputField* field = focusedField();
    if (!field) return false;
    // Reloaded before each edit, so a change made to the field by other code is built upon and not
    // overwritten.
    presentation_.editing.text = field->text;
    presentation_.editing.clamp();
    presentation_.editing.insert(utf8, field->characterLimit);
    commit();
    return true;
}

bool DesktopInput::editKey(SDL_Keycode key, Uint16 mod) {
    // Not checked for null: key() calls this only after focusedField() has returned a field.
    InputField* field = focusedField();
    TextEditState& ed = presentation_.editing;
    ed.text = field->text;
    ed.clamp();
    const bool shift = mod & KMOD_SHIFT, ctrl = mod & KMOD_CTRL;
    switch (key) {
        case SDLK_BACKSPACE: ed.backspace(); break;
        case SDLK_DELETE: ed.deleteForward(); break;
        case SDLK_LEFT: ed.left(shift); break;
        case SDLK_RIGHT: ed.right(shift); break;
        case SDLK_HOME: ed.home(shift); break;
        case SDLK_END: ed.end(shift); break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        // Enter is used up here, so it does not roll the die as well. Escape returns false, so the
        // same press goes on in key() to close or go back.
        case SDLK_ESCAPE: focus(nullptr); return key == SDLK_ESCAPE ? false : true;
        case SDLK_TAB: focusNext(shift); return true;
        case SDLK_a:
            if (!ctrl) return false;
            ed.selectAll();
            break;
        case SDLK_c:
        case SDLK_x:
            if (!ctrl) return false;
            // A password never leaves its field.
            if (field->password || !ed.hasSelection()) return true;
            SDL_SetClipboardText(ed.selectedText().c_str());
            // Cutting is the copy above followed by putting nothing in the selection's place.
            if (key == SDLK_x) ed.insert("", 0);
            break;
        case SDLK_v:
            if (!ctrl) return false;
            if (char* clip = SDL_GetClipboardText()) {
                ed.insert(clip, field->characterLimit);
                SDL_free(clip);
            }
            break;
        default:
            // Printable keys arrive as text input; the rest do nothing while typing.
            return !ctrl;
    }
    commit();
    return true;
}

}  // namespace kestrova::sdl
