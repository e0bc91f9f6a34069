#include "match/UpdatePlayerTimer.h"

#include <algorithm>
#include <limits>

#include "match/GameGUIController.h"
#include "platform/Engine.h"
#include "session/GameManager.h"

namespace kestrova {

namespace {
constexpr double kWarnAt = 0.25;
// The fill must drop strictly below a quarter for the warning.
constexpr double kPastWarning = 1e-6;
}  // namespace

void UpdatePlayerTimer::onEnable() {
    if (!timer) timer = node().get<Image>();
    // Shown by another clock running out in this frame's update phase: the
    // frame's time passed before this clock was shown.
    shownInFrame_ = engine().frameCount();
}

void UpdatePlayerTimer::onDisable() {
    if (!timer) return;
    setFill(1);
    paused = false;
    ranOut_ = false;
    engine().audio().stop(audioSources[0]);
}

void UpdatePlayerTimer::update(float) {
    if (!paused && shownInFrame_ != engine().frameCount()) updateClock(engine().deltaSeconds());
}

double UpdatePlayerTimer::nextFrameIn() const {
    if (paused || ranOut_) return std::numeric_limits<double>::infinity();
    const double left = fill_ * playerTime;
    if (!timeSoundsStarted && fill_ >= kWarnAt) return (fill_ - kWarnAt) * playerTime + kPastWarning;
    return left;
}

void UpdatePlayerTimer::restartTimer() {
    paused = false;
    ranOut_ = false;
    setFill(1);
}

void UpdatePlayerTimer::setTimeLeft(double seconds) {
    restartTimer();
    playerTime = GameManager::Instance().playerTime;
    if (playerTime > 0) setFill(seconds / playerTime);
}

void UpdatePlayerTimer::Pause() {
    paused = true;
    engine().audio().stop(audioSources[0]);
}

void UpdatePlayerTimer::updateClock(double dt) {
    playerTime = GameManager::Instance().playerTime;
    if (ranOut_ || playerTime <= 0) return;
    double f = fill_ - dt / playerTime;
    if (f * playerTime < 1e-9) f = 0;  // what is left is rounding, not time
    setFill(f);
    if (fill_ < kWarnAt && !timeSoundsStarted) {
        engine().audio().play(audioSources[0]);
        timeSoundsStarted = true;
    }
    if (fill_ > 0) return;
    engine().audio().stop(audioSources[0]);
    // Once per run-out: an empty clock has nothing more to say until refilled.
    ranOut_ = true;
    if (!myTimer || !GUIController) return;
    if (auto& observer = GameManager::Instance().matchObserver)
        observer->timedOut(GUIController->GetCurrentPlayerIndex());
    GUIController->SendFinishTurn();
}

void UpdatePlayerTimer::setFill(double f) {
    fill_ = std::clamp(f, 0.0, 1.0);
    if (timer) timer->setFill(static_cast<float>(fill_));
}

}  // namespace kestrova
