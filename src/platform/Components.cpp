/*
 * Applies changes to text inputs, buttons and animations and passes them on to callbacks and the
 * engine. An Animator is registered with the engine only while playing_ is set: play() registers
 * it, advance() moves its clock, and stop(), the end of a timed state or destruction unregisters
 * it.
 */
#include "platform/Components.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/Engine.h"
#include "platform/Utf8.h"

namespace kestrova {

void InputField::setText(std::string value) {
    // Counted in characters, so a name in any script gets the same room.
    if (characterLimit) value.resize(utf8::prefixBytes(value, characterLimit));
    // Compared after the cut, so text that differs only beyond the limit raises no onValueChanged.
    if (value == text) return;
    text = std::move(value);
    onValueChanged(text);
}

void Button::Interactable::set(bool on) {
    on_ = on;
    if (on && owner_.tappable()) owner_.node().engine().buttonBecameTappable();
}

bool Button::tappable() const { return interactable && attached() && node().activeInHierarchy(); }

void Button::shown() const {
    if (interactable) node().engine().buttonBecameTappable();
}

namespace {
constexpr std::array<AnimationState, 5> kStates{{
    {"RollDiceAnimation", 0.6f, false, false},
    {"MessageBubbleAnimation", 2.6f, true, true},
    {"ShowScreen", 0.3f, true, false},
    {"HideScreen", 0.3f, false, true},
    {"Menu_Effect", 0.0f, false, false},
}};
constexpr AnimationState kUnknown{"", 0.5f, false, false};
}  // namespace

const AnimationState& Animator::stateInfo(std::string_view state) {
    for (const auto& e : kStates)
        if (e.name == state) return e;
    return kUnknown;
}

Animator::~Animator() {
    if (playing_) node().engine().unregisterAnimator(*this);
}

void Animator::play(std::string_view state) {
    // Mostly the state played last time (a die rolls the same one each turn).
    if (!info_ || state != state_) {
        info_ = &stateInfo(state);
        state_ = state;
    }
    const AnimationState& info = *info_;
    if (info.showOnPlay) node().setActive(true);
    time_ = 0;
    length_ = info.seconds;
    // Playing again while running restarts the clock without registering twice.
    if (!playing_) node().engine().registerAnimator(*this);
    playing_ = true;
}

// Stopping early neither hides the node nor calls onEnd.
void Animator::stop() {
    if (!playing_) return;
    playing_ = false;
    node().engine().unregisterAnimator(*this);
}

void Animator::advance(double dt) {
    if (!playing_) return;
    time_ += static_cast<float>(dt * speed);
    // A length of 0 never ends here; 0.6 s at speed 2 ends after 0.3 s. The margin absorbs float
    // rounding.
    if (length_ > 0 && time_ >= length_ - 1e-6f) {
        time_ = length_;
        // Cleared before onEnd, so that callback can call play() and register afresh.
        playing_ = false;
        node().engine().unregisterAnimator(*this);
        if (info_->hideOnEnd) node().setActive(false);
        onEnd(state_);
    }
}

}  // namespace kestrova
