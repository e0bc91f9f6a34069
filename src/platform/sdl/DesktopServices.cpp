/*
 * Carries out the game's platform requests with desktop means: controller rumble, the clipboard,
 * D-Bus notifications and the user's locale. The shake and the toast are left in the shared
 * Presentation as a state with an end time, measured on the clock_ each class was given.
 * Notifications bring in a second thread: schedule() and cancel() change a map under a mutex, and
 * one worker takes the entries that are due and shows them with the mutex released.
 */
#include "platform/sdl/DesktopServices.h"

#include <dbus/dbus.h>
#include <locale.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Log.h"

namespace kestrova::sdl {

namespace {
constexpr double kShakeSeconds = 0.4;
constexpr double kToastSeconds = 2.2;
}  // namespace

DesktopVibration::~DesktopVibration() {
    for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
}

void DesktopVibration::handle(const SDL_Event& e) {
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
        // For an added controller `which` is a device index, for a removed one an instance id,
        // hence the comparison through the joystick below. Only a handle that opened is kept;
        // removal or the destructor closes it.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) controllers_.push_back(c);
    } else if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
        std::erase_if(controllers_, [&](SDL_GameController* c) {
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != e.cdevice.which) return false;
            SDL_GameControllerClose(c);
            return true;
        });
    }
}

void DesktopVibration::vibrate() {
    bool rumbled = false;
    // Every controller is tried, for 250 ms; a single success, reported as 0, is enough to leave
    // the die still.
    for (SDL_GameController* c : controllers_)
        if (SDL_GameControllerRumble(c, 0xA000, 0xD000, 250) == 0) rumbled = true;
    if (rumbled || !engine_) return;
    if (Node* die = engine_->find("Dice_0")) {
        presentation_.shaking = die;
        // Another call during a shake moves its end to 0.4 s from that call.
        presentation_.shakeUntil = clock_() + kShakeSeconds;
    }
}

void DesktopShareSheet::share(const std::string& title, const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        Log::warning("Could not put the shared text on the clipboard: ", SDL_GetError());
        presentation_.toast = "Could not copy \"" + title + "\"";
    } else {
        presentation_.toast = "Copied to the clipboard";
    }
    presentation_.toastUntil = clock_() + kToastSeconds;
}

namespace {

// Shows one notification now; false (and a log line) when there is no
// session bus or no notification service on it.
bool showDesktopNotification(const std::string& title, const std::string& message) {
    // Without this address libdbus may try to start a bus itself. Nothing is logged here; run()
    // logs the notification's text when it gets false.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
    DBusError error;
    dbus_error_init(&error);
    // A private connection is shared with no other user of the bus, and its owner must close it
    // before dropping the last reference, as the end of this function does.
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!bus) {
        Log::warning("No session bus for a notification: ", error.message ? error.message : "unknown");
        dbus_error_free(&error);
        return false;
    }
    // By default libdbus ends the process when a bus connection is lost.
    dbus_connection_set_exit_on_disconnect(bus, false);
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "Notify");
    const char* app = "Kestrova";
    const char* icon = "kestrova";
    const char* summary = title.c_str();
    const char* body = message.c_str();
    // A value of 0 asks for a new notification instead of replacing one; the timeout of -1 leaves
    // the display time to the service.
    dbus_uint32_t replaces = 0;
    dbus_int32_t timeout = -1;
    DBusMessageIter args, array, hints;
    // The arguments must follow Notify's signature, susssasa{sv}i, in order and type, so the
    // actions and hints are sent even though both are empty.
    dbus_message_iter_init_append(call, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &body);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &array);
    dbus_message_iter_close_container(&args, &array);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints);
    dbus_message_iter_close_container(&args, &hints);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &timeout);
    // Blocks the calling thread for up to 5 seconds, which is why run() calls this function
    // without holding the mutex.
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 5000, &error);
    const bool shown = reply != nullptr;
    if (!shown) Log::warning("The notification was not shown: ", error.message ? error.message : "no answer");
    if (reply) dbus_message_unref(reply);
    dbus_message_unref(call);
    dbus_error_free(&error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return shown;
}

}  // namespace

// One thread waits for the earliest pending notification; a schedule or a
// cancel wakes it to look again.
struct DesktopNotifications::Pending {
    struct Due {
        std::chrono::steady_clock::time_point at;
        std::string title, message;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, Due> due;
    bool stopping = false;
    std::thread worker;

    void run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (due.empty()) {
                // Sleeps without a time limit. Any wake-up, even a spurious one, leads back to the
                // checks at the top of the loop.
                changed.wait(lock);
                continue;
            }
            auto first = std::min_element(due.begin(), due.end(),
                                          [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
            if (std::chrono::steady_clock::now() < first->second.at) {
                changed.wait_until(lock, first->second.at);
                continue;
            }
            const int id = first->first;
            // Moved out before the entry is erased. Once the mutex is released, cancel() can no
            // longer hold this notification back.
            const Due d = std::move(first->second);
            due.erase(first);
            lock.unlock();
            if (!showDesktopNotification(d.title, d.message)) Log::info("Notification ", id, ": ", d.message);
            lock.lock();
        }
    }
};

DesktopNotifications::DesktopNotifications() : pending_(std::make_unique<Pending>()) {}

DesktopNotifications::~DesktopNotifications() {
    {
        // Under the mutex, so the worker cannot find stopping false and then miss the wake-up
        // before it sleeps. Entries still pending are dropped, and the join waits for a D-Bus call
        // already under way.
        std::lock_guard lock(pending_->mutex);
        pending_->stopping = true;
    }
    pending_->changed.notify_all();
    if (pending_->worker.joinable()) pending_->worker.join();
}

void DesktopNotifications::schedule(int id, const std::string& title, const std::string& message,
                                    double secondsFromNow) {
    // A negative delay counts as 0, so -3 is due at once. The steady clock ignores changes to the
    // wall clock.
    const auto at = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(std::max(0.0, secondsFromNow)));
    {
        std::lock_guard lock(pending_->mutex);
        // An id that is already pending gets the new time and text.
        pending_->due[id] = {at, title, message};
        // The worker starts with the first schedule. Its raw pointer stays valid because the
        // destructor joins the thread before pending_ is freed.
        if (!pending_->worker.joinable()) pending_->worker = std::thread([p = pending_.get()] { p->run(); });
    }
    pending_->changed.notify_all();
    Log::info("Notification ", id, " due in ", secondsFromNow, " s");
}

void DesktopNotifications::cancel(int id) {
    {
        std::lock_guard lock(pending_->mutex);
        pending_->due.erase(id);
    }
    pending_->changed.notify_all();
    Log::info("Notification ", id, " cancelled");
}

DesktopNumberLocale::DesktopNumberLocale() {
    // A locale object of its own, so the process stays in the "C" locale that
    // numbers on the wire rely on.
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (!user) return;
    const locale_t previous = uselocale(user);
    // Only a one-byte mark fits: "," is taken, while an empty or multi-byte one leaves the default
    // '.'.
    if (const lconv* conv = localeconv(); conv && conv->decimal_point && conv->decimal_point[0] &&
                                          !conv->decimal_point[1])
        mark_ = conv->decimal_point[0];
    // uselocale() changes this thread alone, and has to be undone first because a locale in use
    // must not be freed.
    uselocale(previous);
    freelocale(user);
}

}  // namespace kestrova::sdl
