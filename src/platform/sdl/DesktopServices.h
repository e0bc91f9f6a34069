#pragma once
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Services.h"
#include "platform/sdl/Presentation.h"

namespace kestrova::sdl {

// Rumble on a connected game controller; with none, the local die ("Dice_0")
// shakes on screen instead.
class DesktopVibration : public Vibration {
public:
    DesktopVibration(Presentation& presentation, double (*clock)()) : presentation_(presentation), clock_(clock) {}
    ~DesktopVibration() override;
    void vibrate() override;
    // Window events about controllers coming and going.
    void handle(const SDL_Event& event);
    void setEngine(Engine* engine) { engine_ = engine; }

private:
    Presentation& presentation_;
    double (*clock_)();
    Engine* engine_ = nullptr;
    std::vector<SDL_GameController*> controllers_;
};

// The text goes to the clipboard and a short toast says so.
class DesktopShareSheet : public ShareSheet {
public:
    DesktopShareSheet(Presentation& presentation, double (*clock)()) : presentation_(presentation), clock_(clock) {}
    void share(const std::string& title, const std::string& text) override;

private:
    Presentation& presentation_;
    double (*clock_)();
};

// Local notifications while the program runs: each pending one waits on a
// thread of its own and is then shown over the session bus's notification
// service (org.freedesktop.Notifications). Without a session bus it is only
// noted in the log. Nothing outlives the program.
class DesktopNotifications : public Notifications {
public:
    DesktopNotifications();
    ~DesktopNotifications() override;
    void schedule(int id, const std::string& title, const std::string& message, double secondsFromNow) override;
    void cancel(int id) override;

private:
    struct Pending;
    std::unique_ptr<Pending> pending_;
};

// Writes the window's picture, drawn afresh, to a PNG file; the program's
// loop supplies the drawing while it runs.
class DesktopScreenshots : public Screenshots {
public:
    using Capture = std::function<bool(const std::string& path)>;
    void setCapture(Capture capture) { capture_ = std::move(capture); }
    bool capture(const std::string& path) override { return capture_ && capture_(path); }

private:
    Capture capture_;
};

// The decimal mark of the user's numeric locale (LC_ALL, LC_NUMERIC, LANG),
// read once without changing the process's own locale.
class DesktopNumberLocale : public NumberLocale {
public:
    DesktopNumberLocale();
    char decimalMark() const override { return mark_; }

private:
    char mark_ = '.';
};

}  // namespace kestrova::sdl
