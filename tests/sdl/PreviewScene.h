#pragma once

namespace kestrova {
class Engine;
}

namespace kestrova::sdl::preview {

// Registers "SdlPreview" (a four-seat match in play: board, pawns, dice, seat
// panels with a running clock, a chat bubble), "SdlPreviewResult" (the result
// window, its exit button shimmering) and "SdlPreviewStill" (the same without
// the shimmer), laid out with the node and sprite names the game uses.
void registerPreviewScenes();

}  // namespace kestrova::sdl::preview
