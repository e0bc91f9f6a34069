#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Node.h"
#include "platform/Pool.h"

namespace kestrova {

// Handlers that may add or clear handlers while being called.
template <class... Args>
class Event {
public:
    void add(std::function<void(Args...)> fn) { handlers_.push_back(std::move(fn)); }
    void clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }
    void operator()(Args... args) const {
        // A handler may change the list while it runs, so it runs from a copy;
        // the usual single handler is copied without touching the heap.
        if (handlers_.size() == 1) {
            auto only = handlers_.front();
            only(args...);
            return;
        }
        auto copy = handlers_;
        for (auto& h : copy) h(args...);
    }

private:
    std::vector<std::function<void(Args...)>, pool::Allocator<std::function<void(Args...)>>> handlers_;
};

enum class Align { Left, Center, Right };

struct Text : Component {
    std::string text;
    float fontSize = 40;
    Color color{255, 255, 255, 255};
    Align align = Align::Center;
    bool bold = false;
    // One line (a player's name): set a little smaller when it is too wide,
    // and past that shortened with an ellipsis, never drawn beyond its box.
    bool ellipsis = false;
};

// A picture. `sprite` names the art; headless runs keep only the name.
// fillAmount below 1 draws a radial clock face, emptying clockwise from the top.
struct Image : Component {
    std::string sprite;
    Color color = kWhite;
    float fillAmount = 1;
    bool raycastTarget = false;  // takes taps, so what lies beneath gets none
    void setFill(float f) { fillAmount = f < 0 ? 0 : (f > 1 ? 1 : f); }
};

struct Button : Component {
    // Set and read as a bool. A button becomes tappable when it is made
    // interactable while its object is live, or its object is shown while it
    // is interactable; the engine counts each time (Engine::tappableChanges).
    class Interactable {
    public:
        explicit Interactable(Button& owner) : owner_(owner) {}
        Interactable(const Interactable&) = delete;
        Interactable& operator=(bool on) {
            if (on != on_) set(on);
            return *this;
        }
        operator bool() const { return on_; }

    private:
        friend struct Button;
        void set(bool on);
        Button& owner_;
        bool on_ = true;
    };

    Button() { button_ = this; }
    Button(const Button& other) : Component(other), onClick(other.onClick) {
        button_ = this;
        interactable.on_ = other.interactable.on_;
    }
    // Puts the settings back without counting a change (a kept scene's reset).
    Button& operator=(const Button& other) {
        Component::operator=(other);
        interactable.on_ = other.interactable.on_;
        onClick = other.onClick;
        return *this;
    }
    Interactable interactable{*this};
    Event<> onClick;
    void click() const {
        if (interactable) onClick();
    }
    // Interactable, on a live object.
    bool tappable() const;

private:
    friend class Node;
    void shown() const;
};

struct Toggle : Component {
    bool isOn = false;
    Event<bool> onValueChanged;
    void setIsOn(bool on) {
        if (on == isOn) return;
        isOn = on;
        onValueChanged(on);
    }
};

struct InputField : Component {
    std::string text;
    std::string placeholder;
    bool password = false;  // drawn masked
    std::size_t characterLimit = 0;  // in characters (code points); 0: no limit
    Event<const std::string&> onValueChanged;
    void setText(std::string value);
};

struct AnimationState {
    std::string_view name;
    float seconds;    // 0 loops for ever, with no end event
    bool showOnPlay;  // the state brings its object on screen
    bool hideOnEnd;   // and takes it away at its end
};

// Plays named animation states; the end event fires exactly once per play that
// runs to its end (a play restarted before its end ends only once, later).
class Animator : public Component {
public:
    ~Animator() override;
    void play(std::string_view state);
    void stop();
    const std::string& state() const { return state_; }
    bool playing() const { return playing_; }
    float time() const { return time_; }
    float length() const { return length_; }
    // Multiplies the game time the states run on (a shimmer at its own pace).
    float speed = 1;
    Event<const std::string&> onEnd;

    static const AnimationState& stateInfo(std::string_view state);

private:
    friend class Engine;
    void advance(double dt);
    double remaining() const {
        if (!playing_ || length_ <= 0 || speed <= 0) return 1e300;
        const double left = static_cast<double>(length_) - time_;
        return (left > 0 ? left : 0.0) / speed;
    }

    std::string state_;
    const AnimationState* info_ = nullptr;  // of state_, looked up when another state is played
    float time_ = 0;
    float length_ = 0;
    bool playing_ = false;
};

}  // namespace kestrova
