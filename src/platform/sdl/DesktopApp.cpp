#include "platform/sdl/DesktopApp.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string_view>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/sdl/AppIcon.h"
#include "platform/sdl/DesktopAudio.h"
#include "platform/sdl/DesktopDevice.h"
#include "platform/sdl/DesktopInput.h"
#include "platform/sdl/DesktopServices.h"
#include "platform/sdl/FrameStats.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SpriteCache.h"
#include "platform/sdl/TextRenderer.h"

namespace kestrova::sdl {

namespace {
constexpr double kFrameInterval = 1.0 / 60;
constexpr double kSteadyChangeInterval = 1.0 / 30;  // a running clock ring looks smooth at 30 frames a second
constexpr double kLongestStep = 0.25;  // past this, a late frame (a stall) does not move the game further
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double realClock() {
    static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}


// Largest portrait window that fits the display; a little smaller for play.
SDL_Point windowSize(bool screenshot) {
    SDL_Rect usable{0, 0, 1080, 1920};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 540, 960};
    double k = std::min(usable.w / kDesignWidth, usable.h / kDesignHeight);
    if (!screenshot) k *= 0.9;
    k = std::min(1.0, k);
    return {static_cast<int>(kDesignWidth * k), static_cast<int>(kDesignHeight * k)};
}

bool saveScreenshot(SDL_Renderer* renderer, const std::string& path) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) return false;
    bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0 &&
              IMG_SavePNG(shot, path.c_str()) == 0;
    if (!ok) Log::error("Could not write the screenshot ", path, ": ", SDL_GetError());
    SDL_FreeSurface(shot);
    return ok;
}

// The SDL libraries, started and stopped in order.
struct SdlSession {
    bool ok = false;
    SdlSession() {
        ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) == 0;
        if (!ok) return;
        ok = TTF_Init() == 0;
        IMG_Init(IMG_INIT_PNG);
    }
    ~SdlSession() {
        IMG_Quit();
        if (TTF_WasInit()) TTF_Quit();
        SDL_Quit();
    }
};
}  // namespace

const char* const kDesktopOptionsHelp =
    "  --screenshot FILE     write a PNG of the window when the program ends\n"
    "  --quit-after SECONDS  end after that many seconds\n"
    "  --frame-stats         print frame times and CPU use at the end\n";

std::optional<DesktopOptions> parseDesktopOptions(int argc, char** argv, const std::string& usageText) {
    auto usage = [&] {
        if (!usageText.empty())
            std::fputs(usageText.c_str(), stderr);
        else
            std::fprintf(stderr, "usage: %s [--screenshot FILE] [--quit-after SECONDS] [--frame-stats]\n%s", argv[0],
                         kDesktopOptionsHelp);
    };
    DesktopOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kestrova: %s needs a value\n", argv[i]);
                return std::nullopt;
            }
            return std::string_view(argv[++i]);
        };
        if (arg == "--screenshot") {
            auto v = value();
            if (!v || v->empty()) {
                if (v) std::fprintf(stderr, "kestrova: --screenshot needs a file name\n");
                usage();
                return std::nullopt;
            }
            o.screenshotPath = std::string(*v);
        } else if (arg == "--quit-after") {
            auto v = value();
            if (!v) {
                usage();
                return std::nullopt;
            }
            double seconds = -1;
            const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), seconds);
            if (ec != std::errc() || end != v->data() + v->size() || !std::isfinite(seconds) || seconds < 0) {
                std::fprintf(stderr, "kestrova: --quit-after needs a number of seconds, not \"%.*s\"\n",
                             static_cast<int>(v->size()), v->data());
                usage();
                return std::nullopt;
            }
            o.quitAfterSeconds = seconds;
        } else if (arg == "--frame-stats") {
            o.frameStats = true;
        } else {
            std::fprintf(stderr, "kestrova: unknown argument \"%s\"\n", argv[i]);
            usage();
            return std::nullopt;
        }
    }
    return o;
}

int runDesktop(const DesktopOptions& options, const std::function<void(Engine&)>& start) {
    SdlSession sdl;
    if (!sdl.ok) {
        Log::error("SDL could not start: ", SDL_GetError());
        return 1;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver && std::string_view(driver) == "x11";
    // Under X11 the software renderer draws straight into the window's shared memory.
    if (x11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    const SDL_Point size = windowSize(!options.screenshotPath.empty());
    SDL_Window* window = SDL_CreateWindow("Kestrova", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                                          size.y, SDL_WINDOW_RESIZABLE);
    if (!window) {
        Log::error("No window could be opened: ", SDL_GetError());
        return 1;
    }
    SDL_SetWindowMinimumSize(window, 270, 480);
    setWindowIcon(window);
    SDL_Renderer* renderer = nullptr;
    if (!x11) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        Log::error("No renderer could be made: ", SDL_GetError());
        SDL_DestroyWindow(window);
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    Log::info("Desktop: video ", driver ? driver : "?", ", renderer ", info.name, ", window ", size.x, "x", size.y);
    SDL_StopTextInput();

    int exitCode = 0;
    {
        Presentation presentation;
        auto audio = std::make_shared<DesktopAudio>();
        auto vibration = std::make_shared<DesktopVibration>(presentation, realClock);
        auto device = std::make_shared<DesktopDevice>();
        auto screenshots = std::make_shared<DesktopScreenshots>();
        Platform platform{audio,
                          vibration,
                          std::make_shared<DesktopShareSheet>(presentation, realClock),
                          std::make_shared<DesktopNotifications>(),
                          device,
                          std::make_shared<DesktopNumberLocale>(),
                          std::make_shared<Preferences>(Preferences::defaultFolder())};
        platform.screenshots = screenshots;
        // Set by another thread's post: the frame that runs the work draws the whole scene.
        std::atomic<bool> posted{false};
        Engine engine(std::move(platform), std::random_device{}());
        vibration->setEngine(&engine);
        // Work posted from another thread (an HTTP answer) ends the wait for events.
        if (const Uint32 wake = SDL_RegisterEvents(1); wake != static_cast<Uint32>(-1))
            engine.setPostListener([wake, &posted] {
                posted.store(true);
                SDL_Event e{};
                e.type = wake;
                SDL_PushEvent(&e);
            });

        SpriteCache sprites(renderer);
        TextRenderer text(renderer);
        SceneRenderer view(renderer, sprites, text, presentation);
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        view.setOutputSize(outW, outH);
        DesktopInput input(engine, view, presentation, realClock);

        start(engine);

        FrameStats stats;
        const double began = realClock();
        double lastFrame = began, lastDraw = -kInfinity;
        double plannedGap = 0;  // real seconds from the last frame to the game's next moment
        bool running = true, needDraw = true, fullRedraw = true;
        // A screenshot asked for by the game (in the middle of a frame) draws
        // the whole scene as it stands and reads it back; the next frame
        // draws the window afresh.
        screenshots->setCapture([&](const std::string& path) {
            view.render(engine, realClock(), true);
            fullRedraw = needDraw = true;
            return saveScreenshot(renderer, path);
        });
        auto handle = [&](const SDL_Event& e) {
            switch (e.type) {
                case SDL_QUIT: running = false; break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        SDL_GetRendererOutputSize(renderer, &outW, &outH);
                        view.setOutputSize(outW, outH);
                        sprites.clear();
                        fullRedraw = true;
                    }
                    if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                        needDraw = fullRedraw = true;
                    break;
                case SDL_CONTROLLERDEVICEADDED:
                case SDL_CONTROLLERDEVICEREMOVED: vibration->handle(e); break;
                default:
                    if (input.handle(e)) needDraw = true;
            }
        };
        auto waitEvents = [&](double seconds) {
            SDL_Event e;
            const int ms = static_cast<int>(std::ceil(std::min(seconds, 3600.0) * 1000));
            if (ms > 0 ? SDL_WaitEventTimeout(&e, ms) : SDL_PollEvent(&e)) {
                handle(e);
                while (SDL_PollEvent(&e)) handle(e);
            }
        };
        // The software renderer keeps its picture between frames, so only what
        // changed is drawn and sent to the window; others redraw every frame.
        const bool keepsPicture = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        auto produceFrame = [&](bool capture) {
            const double t0 = realClock();
            // A wait that was planned moves the game by all of it; a stall by a frame's worth at most.
            const double longest = std::isfinite(plannedGap) ? std::max(kLongestStep, plannedGap) : kLongestStep;
            const double step = std::min(t0 - lastFrame, longest);
            // A frame that runs no game code (nothing tapped, posted or due)
            // changes only what moves by itself: the sparkles of a still menu.
            const bool wasPosted = posted.exchange(false);
            const bool quiet = !capture && !needDraw && !fullRedraw && !wasPosted && !engine.changingEveryFrame() &&
                               engine.quietFor(step * engine.timeScale);
            engine.frame(step);
            lastFrame = t0;
            const bool full = fullRedraw || !keepsPicture;
            const std::vector<SDL_Rect> changed = quiet ? view.renderQuiet(engine, t0, full) : view.render(engine, t0, full);
            fullRedraw = false;
            if (capture && !saveScreenshot(renderer, options.screenshotPath)) exitCode = 1;
            if (!keepsPicture) {
                SDL_RenderPresent(renderer);
            } else if (!changed.empty()) {
                SDL_RenderFlush(renderer);
                SDL_UpdateWindowSurfaceRects(window, changed.data(), static_cast<int>(changed.size()));
            }
            stats.addFrame(realClock() - t0, !changed.empty());
            // Frames keep to a 60 Hz grid, so waits rounded up to whole
            // milliseconds do not add up to a slower rate.
            lastDraw = t0 - lastDraw < 2 * kFrameInterval ? lastDraw + kFrameInterval : t0;
            needDraw = false;
        };

        while (running) {
            const double now = realClock();
            const double quitIn = options.quitAfterSeconds >= 0 ? began + options.quitAfterSeconds - now : kInfinity;
            if (quitIn <= 0) break;
            // Work posted during a quiet frame ran in it undrawn: the next frame draws it.
            if (posted.load()) needDraw = true;
            const double wake = engine.nextWake();
            const double realWake = wake <= 0 ? 0 : (engine.timeScale > 0 ? wake / engine.timeScale : kInfinity);
            plannedGap = realWake;
            // The game's clock moves only in frames: its next moment is counted from the last one.
            double untilWork = needDraw ? 0 : std::min(lastFrame + realWake - now, view.nextChange(now));
            if (engine.changingEveryFrame()) untilWork = std::min(untilWork, lastFrame + kSteadyChangeInterval - now);
            if (untilWork > 0) {
                waitEvents(std::min(untilWork, quitIn));
                continue;
            }
            if (now < lastDraw + kFrameInterval) {
                waitEvents(std::min(lastDraw + kFrameInterval - now, quitIn));
                continue;
            }
            produceFrame(false);
        }
        if (!options.screenshotPath.empty()) produceFrame(true);
        const double wall = realClock() - began;
        if (options.frameStats) std::fprintf(stdout, "frame-stats: %s\n", stats.report(wall).c_str());
        screenshots->setCapture({});
        device->keepScreenAwake(false);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    return exitCode;
}

}  // namespace kestrova::sdl
