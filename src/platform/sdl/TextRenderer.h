#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Components.h"
#include "platform/Math.h"

namespace kestrova::sdl {

// Text drawn with DejaVu Sans, emoji in colour from Noto Color Emoji: a string
// is split into runs by which font has the glyph, and the emoji font's one
// bitmap strike is scaled down to the text's size. Laid-out blocks are cached
// as textures and dropped when unused for a while.
class TextRenderer {
public:
    struct Block {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
    };
    struct Style {
        int pixelSize = 24;
        bool bold = false;
        Color color{255, 255, 255, 255};
        Align align = Align::Center;
        bool wrap = true;  // off: one line (input fields)
        bool ellipsis = false;  // one line that fits its box: smaller, then shortened with "…"
    };

    explicit TextRenderer(SDL_Renderer* renderer);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    bool ready() const { return regular_ != nullptr; }
    // `text` laid out for a box of boxW x boxH pixels: wrapped at spaces and,
    // when it still does not fit, set smaller until it does.
    const Block* get(const std::string& text, const Style& style, int boxW, int boxH);
    // Width in pixels of one line of `text`.
    int measure(const std::string& text, int pixelSize, bool bold);
    // Drops blocks not drawn for the last few hundred frames.
    void endFrame();

private:
    struct Run {
        std::string text;
        bool emoji;
    };
    struct Line {
        std::vector<Run> runs;
        int width = 0;
    };
    using Key = std::tuple<std::string, int, bool, std::uint32_t, int, bool, bool, int, int>;
    struct Entry {
        Block block;
        std::uint64_t lastUsed;
    };

    TTF_Font* font(int pixelSize, bool bold);
    std::vector<Run> splitRuns(const std::string& text);
    int runWidth(const Run& run, int pixelSize, bool bold);
    std::vector<Line> layout(const std::string& text, int pixelSize, bool bold, int boxW, bool wrap);
    SDL_Surface* renderLine(const Line& line, int pixelSize, bool bold, Color color);
    Block build(const std::string& text, const Style& style, int boxW, int boxH);
    // `text` as one line no wider than boxW: set smaller (down to three
    // quarters of `pixelSize`), then cut at a character with "…" added.
    std::string fitOneLine(const std::string& text, int& pixelSize, bool bold, int boxW);

    SDL_Renderer* renderer_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    TTF_Font* regular_ = nullptr;
    TTF_Font* emoji_ = nullptr;
    int emojiStrike_ = 109;
    std::map<Key, Entry> cache_;
    std::uint64_t frame_ = 0;
};

}  // namespace kestrova::sdl
