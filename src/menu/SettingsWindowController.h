#pragma once
#include <string>

#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

class Preferences;

// The settings window: five switches, each kept in a stored preference that
// stores 1 for off. The sound switch also sets the volume at once; switching
// notifications off cancels the pending reminder.
class SettingsWindowController : public Behaviour {
public:
    static constexpr int kReminderNotificationId = 1;

    Ref<Toggle> Sounds;
    Ref<Toggle> Vibrations;
    Ref<Toggle> Notifications;
    Ref<Toggle> FriendsRequests;
    Ref<Toggle> PrivateRoomRequests;

    // How a switch reads what is stored: only a 1 is off (anything else, a
    // value written by hand, say, leaves it on as designed).
    static bool switchOn(Preferences& prefs, const std::string& key);

    void start() override;

    void soundsChanged(bool on);
    void notificationsChanged(bool on);

private:
    void store(const std::string& key, bool on);
};

}  // namespace kestrova
