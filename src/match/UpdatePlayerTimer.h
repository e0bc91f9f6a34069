#pragma once
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

class GameGUIController;

// The clock around a seat's avatar. It runs while shown and not paused,
// warns once per match when a quarter is left, and only the local player's
// own clock ends the turn when it runs out.
class UpdatePlayerTimer : public Behaviour {
public:
    UpdatePlayerTimer() { wantsUpdate = true; }

    float playerTime = 20;
    Image* timer = nullptr;  // the clock's picture, on this clock's own node
    bool timeSoundsStarted = false;
    std::vector<std::string> audioSources{"time_warning"};
    GameGUIController* GUIController = nullptr;  // of the same scene
    bool myTimer = false;
    bool paused = false;

    void onEnable() override;
    void onDisable() override;
    void update(float deltaTime) override;
    double nextFrameIn() const override;
    bool changesEveryFrame() const override { return !paused && !ranOut_; }

    void restartTimer();
    // Running again with this many seconds left of `playerTime` (a match given back).
    void setTimeLeft(double seconds);
    void Pause();
    float fill() const { return static_cast<float>(fill_); }

private:
    void updateClock(double dt);
    void setFill(double f);

    double fill_ = 1;  // kept in double so the clock empties exactly on a virtual clock
    bool ranOut_ = false;
    std::uint64_t shownInFrame_ = 0;
};

}  // namespace kestrova
