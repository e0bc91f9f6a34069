#pragma once
#include <SDL.h>

#include <string>

namespace kestrova::sdl {

// The program's icon, drawn by the game's own art ("app_icon").
// A PNG of `size` x `size` pixels; false when it cannot be written.
bool writeAppIcon(const std::string& path, int size);
// The window's icon (task bar, title bar).
void setWindowIcon(SDL_Window* window);

}  // namespace kestrova::sdl
