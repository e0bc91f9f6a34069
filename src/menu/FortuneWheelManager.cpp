/*
 * Runs a fortune wheel whose prizes the server draws, while this side only animates the result.
 * onEnable fetches the wheel, and takeWheel stores its labels, price and waiting time. A press
 * goes through TurnWheel to the server; turnAnswered checks the answer, takeTurn starts the spin,
 * and update turns the circle until endSpin shows the reward and takes over the server's balance.
 * The flags wheelKnown_, asking_, _isStarted and counting_ say which stage is running; the first
 * three also block the turn buttons.
 */
#include "menu/FortuneWheelManager.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "account/ApiHandler.h"
#include "menu/SettingsWindowController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "session/GameManager.h"

namespace kestrova {

namespace {

// 100-ns ticks from 1 January of year 1 to 1 January 1970.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000;
// How long the "+" or "-" amount stays visible.
constexpr double kDeltaSeconds = 1.0;
constexpr float kExtraTurns = 1800;  // five whole turns before the sector

std::string twoDigits(long long v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

// Rounds up, so 00:00:00 appears only when no time is left: 3661.2 seconds become 3662, shown as
// 01:01:02.
std::string FortuneWheelManager::countdownText(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(std::max(0.0, seconds)));
    return twoDigits(whole / 3600) + ":" + twoDigits(whole / 60 % 60) + ":" + twoDigits(whole % 60);
}

// Adding the offset gives the ticks of local time, not of UTC. A second is 10,000,000 ticks, so an
// offset of one hour adds 36,000,000,000.
std::int64_t FortuneWheelManager::ticksOf(std::int64_t unixSeconds, std::int64_t utcOffsetSeconds) {
    return kUnixEpochTicks + (unixSeconds + utcOffsetSeconds) * 10'000'000;
}

void FortuneWheelManager::awake() {
    Log::info("Fortune wheel awake");
    _currentCoinsAmount = _previousCoinsAmount = sessionCoins();
    showCoins(_currentCoinsAmount);
    for (const auto& sector : Sectors)
        if (Text* t = sector.ValueTextObject.get()) t->text = sector.RewardValue;
    if (!IsFreeTurnEnabled) {
        // Written only when the key is missing, so the time of an earlier free turn is kept.
        if (Node* w = NextTurnTimerWrapper.get()) w->setActive(false);
    } else if (!engine().prefs().hasKey(LAST_FREE_TURN_TIME_NAME)) {
        storeFreeTurnTime();
    }
}

void FortuneWheelManager::start() {
    if (!timeToFreeText)
        if (Node* n = TimeToFreeTurnIndicator.get()) timeToFreeText = n->get<Text>();
}

void FortuneWheelManager::onEnable() {
    if (Text* d = DeltaCoinsText.get()) d->node().setActive(false);
    if (Text* m = MessageText.get()) m->node().setActive(false);
    // During a spin or a count both amounts belong to the running animation, so the session's
    // balance is not read in then.
    if (!_isStarted && !counting_) {
        _currentCoinsAmount = _previousCoinsAmount = sessionCoins();
        showCoins(_currentCoinsAmount);
    }
    fetchWheel();
}

double FortuneWheelManager::nextFrameIn() const {
    // 0 asks for the next frame at once; infinity, below, means nothing on the wheel will change
    // with time alone.
    if (_isStarted || counting_) return 0;
    if (!wheelKnown_ || !IsFreeTurnEnabled || _isFreeTurnAvailable) return std::numeric_limits<double>::infinity();
    // The countdown's text changes as the next whole second is reached.
    const double remaining = _nextFreeTurnTime - engine().time();
    // With 12.3 seconds left the text reads 13 and changes in 0.3 seconds; with exactly 12 left,
    // the next change is a full second away.
    return remaining <= 0 ? 0 : remaining - (std::ceil(remaining) - 1);
}

void FortuneWheelManager::update(float deltaTime) {
    showTurnButtons();
    runCountdown();
    // The engine's own step comes first because it is a double; deltaTime serves when that step is
    // 0.
    const double dt = engine().deltaSeconds() > 0 ? engine().deltaSeconds() : deltaTime;
    if (_isStarted) {
        _currentLerpRotationTime += dt;
        Node* circle = Circle.get();
        // The spin also ends when there is no circle to turn, so the reward is still shown and the
        // balance still taken over.
        if (circle && _currentLerpRotationTime <= kSpinSeconds && circle->rotation != _finalAngle) {
            const double eased = smootherstep(_currentLerpRotationTime / kSpinSeconds);
            circle->rotation = static_cast<float>(_startAngle + (_finalAngle - _startAngle) * eased);
        } else {
            endSpin();
        }
    }
    if (counting_) {
        // The amount is drawn before the time is added, so the count starts from the old balance.
        // From 1000 to 1500, halfway through, it shows 1250.
        if (counterElapsed_ < kCounterSeconds) {
            const double k = counterElapsed_ / kCounterSeconds;
            showCoins(static_cast<std::int64_t>(
                std::floor(static_cast<double>(_previousCoinsAmount) +
                           static_cast<double>(_currentCoinsAmount - _previousCoinsAmount) * k)));
            counterElapsed_ += dt;
        } else {
            counting_ = false;
            // Makes the two amounts equal again, and the exact total replaces the last rounded
            // step.
            _previousCoinsAmount = _currentCoinsAmount;
            showCoins(_currentCoinsAmount);
        }
    }
}

float FortuneWheelManager::rotation() const {
    const Node* circle = Circle.get();
    return circle ? circle->rotation : 0;
}

void FortuneWheelManager::TurnWheelButtonClick() {
    if (_isStarted || asking_ || !wheelKnown_) return;
    // A free turn goes first, so coins are not spent while one is available. When neither kind is
    // possible the press does nothing.
    if (_isFreeTurnAvailable)
        TurnWheel(true);
    else if (IsPaidTurnEnabled && sessionCoins() >= TurnCost)
        TurnWheel(false);
}

void FortuneWheelManager::TurnWheel(bool isFree) {
    // A press while the wheel turns, or while the server draws, changes nothing.
    if (_isStarted || asking_ || Sectors.empty()) return;
    Log::info("turn wheel");
    ApiHandler* api = ApiHandler::apiHandler.get();
    if (!api) {
        turnFailed(StaticStrings::ServerTimeOutMessage);
        return;
    }
    // Set before the request goes out: further presses return above until an answer or a failure
    // clears it.
    asking_ = true;
    if (Text* m = MessageText.get()) m->node().setActive(false);
    // The callbacks hold a Ref and test it, because the answer may arrive after this wheel is
    // gone.
    const Ref<FortuneWheelManager> self = this;
    api->MakeRequest(
        ApiRequest{RequestType::wheelSpin, ApiType::POST, isFree ? R"({"turn":"free"})" : R"({"turn":"paid"})"},
        [self, isFree](RequestType, const std::string& response, bool) {
            if (FortuneWheelManager* w = self.get()) w->turnAnswered(isFree, response);
        },
        [self](const ApiFailure& f) {
            Log::warning("A fortune-wheel turn failed: ", f.reason);
            if (FortuneWheelManager* w = self.get()) w->turnFailed(StaticStrings::ServerTimeOutMessage);
        });
}

// Only an answer that is no error, maps cleanly and names a sector reaches takeTurn; each other
// case shows a message, and no coins or angles change.
void FortuneWheelManager::turnAnswered(bool isFree, const std::string& response) {
    asking_ = false;
    if (apiresponse::isErrorAnswer(response)) {
        turnFailed(apiresponse::parseErrorMsg(response).error.reason);
        fetchWheel();  // the countdown or the price may have moved on another device
        return;
    }
    apiresponse::WheelData data;
    try {
        data = apiresponse::parseWheelData(response);
    } catch (const apiresponse::MappingError& e) {
        Log::warning("A fortune-wheel answer did not map: ", e.what());
        turnFailed(StaticStrings::ServerTimeOutMessage);
        return;
    }
    // A negative sector means the answer holds no draw.
    if (data.spin.sector < 0) {
        turnFailed(StaticStrings::ServerTimeOutMessage);
        return;
    }
    takeTurn(isFree, data);
}

void FortuneWheelManager::takeTurn(bool isFree, const apiresponse::WheelData& data) {
    // Goes first because it may change TurnCost, and the cost taken off below has to be the one in
    // this answer.
    takeWheel(data.wheel);
    finalReward_ = data.spin.reward;
    // Held back until endSpin, so the session's balance does not change while the wheel is still
    // turning.
    serverCoins_ = data.user.coins;
    _currentLerpRotationTime = 0;
    // The count starts from the amount last aimed at, before the cost comes off: 1000 coins and a
    // cost of 100 count from 1000 to 900.
    _previousCoinsAmount = _currentCoinsAmount;
    if (!isFree) {
        _currentCoinsAmount -= TurnCost;
        showDelta("-" + std::to_string(TurnCost));
        startCounter();
    } else {
        storeFreeTurnTime();
    }
    startSpin(static_cast<int>(data.spin.sector));
}

void FortuneWheelManager::turnFailed(const std::string& reason) {
    asking_ = false;
    if (Text* m = MessageText.get()) {
        m->text = reason;
        m->node().setActive(true);
    }
}

void FortuneWheelManager::startSpin(int sector) {
    // The same picture, the angle taken back into one turn: the wheel then
    // turns even when it is drawn the sector it stands on.
    if (Node* circle = Circle.get()) circle->rotation = _startAngle;
    _finalSector = sector;
    // A sector at 90 degrees gives 1890: five turns, then the sector.
    _finalAngle = static_cast<float>(sectorAngle(sector, static_cast<int>(Sectors.size()))) + kExtraTurns;
    _isStarted = true;
}

void FortuneWheelManager::endSpin() {
    _isStarted = false;
    _currentLerpRotationTime = kSpinSeconds;
    // The wheel stands exactly on the sector drawn, however long the last frame was.
    if (Node* circle = Circle.get()) circle->rotation = _finalAngle;
    // Back into one turn for the next spin: 1890 becomes 90, the same picture.
    _startAngle = std::fmod(_finalAngle, 360.0f);
    // Shows the reward and restarts the counter. The sum it works out is replaced just below, so
    // the count ends on the server's balance even where the two differ.
    RewardCoins(finalReward_);
    // The server's balance is the truth (the session's copy may have been older).
    _currentCoinsAmount = serverCoins_;
    GameManager::Instance().coinsCount = serverCoins_;
}

void FortuneWheelManager::RewardCoins(std::int64_t awardCoins) {
    _currentCoinsAmount += awardCoins;
    showDelta("+" + std::to_string(awardCoins));
    startCounter();
}

// Removes only the stored time. The running countdown measures against _nextFreeTurnTime and goes
// on unchanged.
void FortuneWheelManager::ResetTimer() {
    engine().prefs().deleteKey(LAST_FREE_TURN_TIME_NAME);
    engine().prefs().save();
}

void FortuneWheelManager::takeWheel(const apiresponse::Wheel& wheel) {
    if (wheel.sectors.size() != Sectors.size())
        Log::warning("The server's wheel has ", wheel.sectors.size(), " sectors, this one ", Sectors.size());
    // Stops at the shorter list: extra sectors from the server are ignored, and sectors here
    // without a counterpart keep their values.
    for (std::size_t k = 0; k < Sectors.size() && k < wheel.sectors.size(); ++k) {
        Sectors[k].RewardValue = wheel.sectors[k].label;
        Sectors[k].Reward = wheel.sectors[k].reward;
        if (Text* t = Sectors[k].ValueTextObject.get()) t->text = Sectors[k].RewardValue;
    }
    // A cost of 0 or less is not taken, and the earlier price stays.
    if (wheel.turn_cost > 0) TurnCost = wheel.turn_cost;
    const auto wait = static_cast<double>(std::max<std::int64_t>(0, wheel.next_free_turn_in));
    // The server sends a length of time; it becomes a moment on the engine's clock, which
    // nextFrameIn and runCountdown compare with.
    _nextFreeTurnTime = engine().time() + wait;
    // Cleared even when the wait is 0: the next runCountdown finds no time left, sets it again and
    // switches the indicators along with it.
    _isFreeTurnAvailable = false;
    wheelKnown_ = true;
    // The reminder of the next free turn, unless notifications are switched off ("1").
    if (IsFreeTurnEnabled && wait > 0 && engine().prefs().getInt(StaticStrings::NotificationsKey) != 1)
        engine().notifications().schedule(SettingsWindowController::kReminderNotificationId,
                                          StaticStrings::notificationTitle, StaticStrings::notificationMessage, wait);
}

void FortuneWheelManager::fetchWheel() {
    ApiHandler* api = ApiHandler::apiHandler.get();
    if (!api) return;
    const Ref<FortuneWheelManager> self = this;
    api->MakeRequest(
        ApiRequest{RequestType::wheel, ApiType::GET, ""},
        [self](RequestType, const std::string& response, bool) {
            FortuneWheelManager* w = self.get();
            // An error answer is dropped without a message, and what was known of the wheel before
            // stays in use.
            if (!w || apiresponse::isErrorAnswer(response)) return;
            try {
                w->takeWheel(apiresponse::parseWheelData(response).wheel);
            } catch (const apiresponse::MappingError& e) {
                Log::warning("The fortune wheel's answer did not map: ", e.what());
            }
        },
        [self](const ApiFailure& f) {
            Log::warning("The fortune wheel could not be fetched: ", f.reason);
            if (FortuneWheelManager* w = self.get()) w->turnFailed(StaticStrings::ServerTimeOutMessage);
        });
}

void FortuneWheelManager::setButton(Button& button, bool enabled) {
    button.interactable = enabled;
    // A disabled button is drawn about half transparent.
    if (Image* image = button.node().get<Image>()) image->color = {255, 255, 255, static_cast<std::uint8_t>(enabled ? 255 : 128)};
}

void FortuneWheelManager::showTurnButtons() {
    Button* free = FreeTurnButton.get();
    Button* paid = PaidTurnButton.get();
    if (!free || !paid) return;
    const bool busy = _isStarted || asking_ || !wheelKnown_;
    // One of the two buttons is shown at a time. With paid turns switched off the free button
    // stays in view during the wait, but cannot be pressed.
    if (_isFreeTurnAvailable || !IsPaidTurnEnabled) {
        free->node().setActive(true);
        paid->node().setActive(false);
        setButton(*free, _isFreeTurnAvailable && !busy);
    } else {
        free->node().setActive(false);
        paid->node().setActive(true);
        // Compares with the session's balance, not with the amount the counter is showing.
        setButton(*paid, !busy && sessionCoins() >= TurnCost);
    }
}

void FortuneWheelManager::runCountdown() {
    // Once a free turn is available there is nothing to count, until takeWheel clears the flag
    // with a new waiting time.
    if (!IsFreeTurnEnabled || _isFreeTurnAvailable || !wheelKnown_) return;
    const double remaining = _nextFreeTurnTime - engine().time();
    const bool ready = remaining <= 0;
    if (Node* n = FreeTurnIndicator.get()) n->setActive(ready);
    if (Node* n = TimeToFreeTurnIndicator.get()) n->setActive(!ready);
    const std::string text = ready ? "Ready!" : countdownText(remaining);
    if (Text* t = NextFreeTurnTimerText.get()) t->text = text;
    // TimeToFreeTurnIndicator is hidden once the turn is ready, so this text needs no "Ready!".
    if (!ready)
        if (Text* t = timeToFreeText.get()) t->text = text;
    _isFreeTurnAvailable = ready;
}

void FortuneWheelManager::showDelta(const std::string& text) {
    Text* d = DeltaCoinsText.get();
    if (!d) return;
    d->text = text;
    d->node().setActive(true);
    // Without this, the timer of an earlier amount would hide the new one too soon: one shown 0.6
    // seconds later would go after 0.4 seconds instead of a full one.
    cancel(hideDelta_);
    hideDelta_ = after(kDeltaSeconds, [this] {
        if (Text* t = DeltaCoinsText.get()) t->node().setActive(false);
    });
}

void FortuneWheelManager::startCounter() {
    counting_ = true;
    counterElapsed_ = 0;
}

void FortuneWheelManager::showCoins(std::int64_t coins) {
    if (Text* t = CurrentCoinsText.get()) t->text = std::to_string(coins);
}

// Stores the present local time as text, at first use and after each free turn. The countdown does
// not depend on it, as that follows the server's waiting time.
void FortuneWheelManager::storeFreeTurnTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills in tm_gmtoff, the local offset from UTC in seconds, which ticksOf needs.
    localtime_r(&now, &local);
    engine().prefs().setString(LAST_FREE_TURN_TIME_NAME, std::to_string(ticksOf(now, local.tm_gmtoff)));
    engine().prefs().save();
}

std::int64_t FortuneWheelManager::sessionCoins() const { return GameManager::Instance().coinsCount; }

}  // namespace kestrova
