// Opens the desktop front end on the preview scenes: the match by default,
// the result window with KESTROVA_PREVIEW=result, the same window standing
// still (nothing animates once it has slid in) with KESTROVA_PREVIEW=still.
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
    const std::string_view scene = which ? which : "";
    return kestrova::sdl::runDesktop(*options, [scene](kestrova::Engine& engine) {
        engine.device().keepScreenAwake(true);
        engine.loadScene(scene == "result" ? "SdlPreviewResult" : scene == "still" ? "SdlPreviewStill" : "SdlPreview");
    });
}
