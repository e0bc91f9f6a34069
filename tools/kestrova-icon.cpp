// kestrova-icon SIZE FILE: writes the program's icon, as the game draws it, to
// a PNG of SIZE x SIZE pixels (the build makes the desktop's icons with it).
#include <charconv>
#include <cstdio>
#include <string_view>

#include "platform/sdl/AppIcon.h"

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: kestrova-icon SIZE FILE  (SIZE 16 to 1024 pixels; FILE a PNG to write)\n";
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    int size = 0;
    const std::string_view text = argc == 3 ? argv[1] : "";
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (argc != 3 || ec != std::errc() || end != text.data() + text.size() || size < 16 || size > 1024) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!kestrova::sdl::writeAppIcon(argv[2], size)) {
        std::fprintf(stderr, "kestrova-icon: could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
