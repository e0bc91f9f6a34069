// Opens the desktop front end on the preview scenes: the match by default,
// the result window with KESTROVA_PREVIEW=result.
#include <cstdlib>
#include <string_view>

#include "PreviewScene.h"
#include "platform/Engine.h"
#include "platform/sdl/DesktopApp.h"

int main(int argc, char** argv) {
    auto options = kestrova::sdl::parseDesktopOptions(argc, argv);
    if (!options) return 2;
    kestrova::sdl::preview::registerPreviewScenes();
    const char* which = std::getenv("KESTROVA_PREVIEW");
    const bool result = which && std::string_view(which) == "result";
    return kestrova::sdl::runDesktop(*options, [result](kestrova::Engine& engine) {
        engine.device().keepScreenAwake(true);
        engine.loadScene(result ? "SdlPreviewResult" : "SdlPreview");
    });
}
