#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "account/ApiRecords.h"
#include "menu/FortuneWheelSector.h"
#include "platform/Behaviour.h"
#include "session/StaticStrings.h"

namespace kestrova {

// The fortune wheel in the menu: a free turn once the countdown has run out,
// or a paid turn for `TurnCost` coins. The server draws the sector and
// credits the reward (users/wheel/spin); the wheel then spins to that sector
// for four seconds on a smootherstep curve, and its counter walks to the
// balance the server reports. The countdown is the server's too.
class FortuneWheelManager : public Behaviour {
public:
    static inline const std::string& LAST_FREE_TURN_TIME_NAME = StaticStrings::LastFreeTurnTimeTicksKey;
    static constexpr double kSpinSeconds = 4.0;
    static constexpr double kCounterSeconds = 0.5;

    std::vector<FortuneWheelSector> Sectors;
    Ref<Node> Circle;
    Ref<Button> FreeTurnButton, PaidTurnButton;
    Ref<Node> FreeTurnIndicator, TimeToFreeTurnIndicator, NextTurnTimerWrapper;
    Ref<Text> NextFreeTurnTimerText, timeToFreeText;
    Ref<Text> DeltaCoinsText, CurrentCoinsText;
    // Why the last turn could not be had ("Server time out!!", the server's reason).
    Ref<Text> MessageText;
    std::int64_t TurnCost = 300;
    bool IsPaidTurnEnabled = true;
    bool IsFreeTurnEnabled = true;

    FortuneWheelManager() { wantsUpdate = true; }
    void awake() override;
    void start() override;
    void onEnable() override;
    void update(float deltaTime) override;
    double nextFrameIn() const override;
    bool changesEveryFrame() const override { return _isStarted || counting_; }

    // The turn button: a free turn when one is ready; else a paid one when
    // paid turns are on and the coins cover it; else nothing. Ignored while
    // the wheel turns or a turn is being asked for.
    void TurnWheelButtonClick();
    void TurnWheelForFree() { TurnWheel(true); }
    void TurnWheelForCoins() { TurnWheel(false); }
    void TurnWheel(bool isFree);
    void RewardCoins(std::int64_t awardCoins);
    void ResetTimer();

    // Sector k's angle: (360 / n, whole-number division) × (k + 1) degrees.
    static int sectorAngle(int k, int n) { return 360 / n * (k + 1); }
    // The smootherstep curve, 0 at p = 0 and 1 at p = 1.
    static double smootherstep(double p) { return p * p * p * (p * (6 * p - 15) + 10); }
    // "{0:00}:{1:00}:{2:00}" of whole seconds (rounded up: "00:00:01" until it is due).
    static std::string countdownText(double seconds);
    // 100-ns ticks since 1 January of year 1, local time, of a Unix time in seconds.
    static std::int64_t ticksOf(std::int64_t unixSeconds, std::int64_t utcOffsetSeconds);

    // The wheel as the server drew it: builds the sectors' labels, the price and the countdown.
    void takeWheel(const apiresponse::Wheel& wheel);
    // A turn the server granted: the spin to its sector, the price, then the reward.
    void takeTurn(bool isFree, const apiresponse::WheelData& data);
    bool spinning() const { return _isStarted; }
    bool asking() const { return asking_; }
    float rotation() const;

private:
    void fetchWheel();
    void turnAnswered(bool isFree, const std::string& response);
    void turnFailed(const std::string& reason);
    void startSpin(int sector);
    void endSpin();
    void showTurnButtons();
    void runCountdown();
    void setButton(Button& button, bool enabled);
    void showDelta(const std::string& text);
    void startCounter();
    void showCoins(std::int64_t coins);
    void storeFreeTurnTime();
    std::int64_t sessionCoins() const;

    std::int64_t _currentCoinsAmount = 0, _previousCoinsAmount = 0;
    bool _isStarted = false;
    float _startAngle = 0, _finalAngle = 0;
    double _currentLerpRotationTime = 0;
    int _finalSector = -1;
    double _nextFreeTurnTime = 0;  // engine time at which the free turn is due
    bool _isFreeTurnAvailable = false;
    bool wheelKnown_ = false;  // the server's wheel has arrived
    bool asking_ = false;      // a turn is out at the server
    std::int64_t finalReward_ = 0;
    std::int64_t serverCoins_ = 0;  // the balance after the turn being shown
    bool counting_ = false;
    double counterElapsed_ = 0;
    TimerHandle hideDelta_;
};

}  // namespace kestrova
