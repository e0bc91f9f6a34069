/*
 * Loads the stored switches into the toggles, then listens for changes and writes each one back at
 * once. Reading goes through switchOn() and writing through store(), which must agree on the
 * inverted coding. Sounds and notifications have handlers of their own because they also act on
 * the engine.
 */
#include "menu/SettingsWindowController.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "session/StaticStrings.h"

namespace kestrova {

bool SettingsWindowController::switchOn(Preferences& prefs, const std::string& key) { return prefs.getInt(key) != 1; }

void SettingsWindowController::start() {
    Preferences& prefs = engine().prefs();
    const std::pair<Ref<Toggle>&, const std::string&> switches[] = {
        {Sounds, StaticStrings::SoundsKey},
        {Notifications, StaticStrings::NotificationsKey},
        {Vibrations, StaticStrings::VibrationsKey},
        {FriendsRequests, StaticStrings::FriendsRequestesKey},
        {PrivateRoomRequests, StaticStrings::PrivateRoomKey},
    };
    // Only switches stored as off are touched; the others keep the state the scene gave them.
    for (auto& [toggle, key] : switches)
        if (toggle && !switchOn(prefs, key)) toggle->isOn = false;

    // Handlers are cleared and added after the states are set, so loading does not trigger this
    // class's own handlers, and a repeated start() does not register them twice.
    for (auto& [toggle, key] : switches)
        if (toggle) toggle->onValueChanged.clear();
    if (Sounds) Sounds->onValueChanged.add([this](bool on) { soundsChanged(on); });
    if (Notifications) Notifications->onValueChanged.add([this](bool on) { notificationsChanged(on); });
    if (Vibrations) Vibrations->onValueChanged.add([this](bool on) { store(StaticStrings::VibrationsKey, on); });
    if (FriendsRequests)
        FriendsRequests->onValueChanged.add([this](bool on) { store(StaticStrings::FriendsRequestesKey, on); });
    if (PrivateRoomRequests)
        PrivateRoomRequests->onValueChanged.add([this](bool on) { store(StaticStrings::PrivateRoomKey, on); });
}

void SettingsWindowController::store(const std::string& key, bool on) {
    Preferences& prefs = engine().prefs();
    // Inverted: off stores 1, which switchOn() reads back as 1 != 1, false.
    prefs.setInt(key, on ? 0 : 1);
    prefs.save();
}

void SettingsWindowController::soundsChanged(bool on) {
    store(StaticStrings::SoundsKey, on);
    engine().audio().setVolume(on ? 1.0f : 0.0f);
}

void SettingsWindowController::notificationsChanged(bool on) {
    store(StaticStrings::NotificationsKey, on);
    if (on) return;
    Log::info("Clear notifications!");
    engine().notifications().cancel(kReminderNotificationId);
}

}  // namespace kestrova
