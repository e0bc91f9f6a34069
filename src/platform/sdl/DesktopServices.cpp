#include "platform/sdl/DesktopServices.h"

#include <clocale>
#include <locale.h>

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
    for (SDL_GameController* c : controllers_)
        if (SDL_GameControllerRumble(c, 0xA000, 0xD000, 250) == 0) rumbled = true;
    if (rumbled || !engine_) return;
    if (Node* die = engine_->find("Dice_0")) {
        presentation_.shaking = die;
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

void DesktopNotifications::cancel(int id) {
    Log::info("Notification ", id, " cancelled (none is scheduled on the desktop)");
}

DesktopNumberLocale::DesktopNumberLocale() {
    // A locale object of its own, so the process stays in the "C" locale that
    // numbers on the wire rely on.
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (!user) return;
    const locale_t previous = uselocale(user);
    if (const lconv* conv = localeconv(); conv && conv->decimal_point && conv->decimal_point[0] &&
                                          !conv->decimal_point[1])
        mark_ = conv->decimal_point[0];
    uselocale(previous);
    freelocale(user);
}

}  // namespace kestrova::sdl
