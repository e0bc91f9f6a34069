/*
 * Turns UTF-8 strings into cached textures, mixing a text font with an emoji font. get() looks a
 * string up by text, style and box; on a miss build() settles the size, layout() breaks the text
 * into lines of runs, and renderLine() draws each line for build() to stack into one surface. A
 * run is a stretch that one of the two fonts draws, and measuring and drawing both go by runs.
 * endFrame() counts frames and drops blocks long out of use.
 */
#include "platform/sdl/TextRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Utf8.h"

namespace kestrova::sdl {

namespace {
constexpr const char* kRegularPaths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                         "/usr/share/fonts/TTF/DejaVuSans.ttf"};
constexpr const char* kBoldPaths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                      "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"};
constexpr const char* kEmojiPaths[] = {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
                                       "/usr/share/fonts/noto/NotoColorEmoji.ttf"};
constexpr int kMinPixels = 8;
constexpr std::uint64_t kKeepFrames = 600;

// The first path that opens wins, and the caller has to close the font.
template <std::size_t N>
TTF_Font* openFirst(const char* const (&paths)[N], int size) {
    for (const char* p : paths)
        if (TTF_Font* f = TTF_OpenFont(p, size)) return f;
    return nullptr;
}

// Tests a path by opening it for reading; the result points into the table and needs no freeing.
template <std::size_t N>
const char* firstExisting(const char* const (&paths)[N]) {
    for (const char* p : paths)
        if (SDL_RWops* rw = SDL_RWFromFile(p, "rb")) {
            SDL_RWclose(rw);
            return p;
        }
    return nullptr;
}

// Decodes one code point at `i`, advancing it; malformed bytes read as U+FFFD.
char32_t decode(const std::string& s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits tell how many bytes follow; -1 marks a byte that cannot start a
    // character.
    const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's own bits: 0x1F, 0x0F or 0x07 for one, two or three bytes to
    // follow. For 0xC3 0xA9 that leaves 3, and 3 * 64 + 0x29 gives 0xE9.
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is read afresh as
            // a possible start.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += extra + 1;
    return cp;
}

// Marks that join the emoji before them (variation selector, joiner, skin tones).
bool emojiJoiner(char32_t cp) { return cp == 0xFE0F || cp == 0x200D || (cp >= 0x1F3FB && cp <= 0x1F3FF); }
// Code points that go to the emoji font, if it has them, even when the text font has a glyph too.
bool emojiRange(char32_t cp) { return cp >= 0x1F000 || (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF); }
}  // namespace

TextRenderer::TextRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::error("SDL_ttf could not start: ", TTF_GetError());
        return;
    }
    // fonts_ owns this font and regular_ only refers to it. While regular_ is null, get() returns
    // nullptr for every text.
    regular_ = font(24, false);
    if (!regular_) Log::error("DejaVu Sans was not found; install fonts-dejavu-core");
    // Opened at one size only; runWidth() and renderLine() scale the emoji to the text.
    emoji_ = openFirst(kEmojiPaths, emojiStrike_);
    if (!emoji_) Log::warning("Noto Color Emoji was not found; emoji are drawn as text");
}

// regular_ is closed through fonts_, so closing it here by itself would free it twice.
TextRenderer::~TextRenderer() {
    for (auto& [key, e] : cache_) SDL_DestroyTexture(e.block.texture);
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
    if (emoji_) TTF_CloseFont(emoji_);
}

TTF_Font* TextRenderer::font(int pixelSize, bool bold) {
    pixelSize = std::max(kMinPixels, pixelSize);
    auto it = fonts_.find({pixelSize, bold});
    if (it != fonts_.end()) return it->second;
    const char* path = bold ? firstExisting(kBoldPaths) : firstExisting(kRegularPaths);
    // Without a bold file the regular one stands in, stored under the bold key.
    if (!path) path = firstExisting(kRegularPaths);
    TTF_Font* f = path ? TTF_OpenFont(path, pixelSize) : nullptr;
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    // Only opened fonts are stored, so a failure is tried again on the next call.
    if (f) fonts_[{pixelSize, bold}] = f;
    return f;
}

// Cuts the text wherever the font changes: "Hi 🎲!" becomes "Hi ", the die and "!". Code points
// serve only to choose the font; the runs keep the original bytes.
std::vector<TextRenderer::Run> TextRenderer::splitRuns(const std::string& text) {
    std::vector<Run> runs;
    TTF_Font* base = regular_;
    std::size_t i = 0;
    bool lastEmoji = false;
    while (i < text.size()) {
        const std::size_t from = i;
        const char32_t cp = decode(text, i);
        const std::string piece = text.substr(from, i - from);
        bool emoji = false;
        if (emoji_) {
            // A joiner goes with whatever came before it, so an emoji sequence stays in one run
            // and reaches the font whole.
            if (emojiJoiner(cp))
                emoji = lastEmoji;
            else if (cp > 0xFFFF || !base || !TTF_GlyphIsProvided32(base, cp) || emojiRange(cp))
                emoji = TTF_GlyphIsProvided32(emoji_, cp) != 0;
        }
        if (!emoji && emojiJoiner(cp)) continue;  // a stray selector draws nothing
        if (runs.empty() || runs.back().emoji != emoji)
            runs.push_back({piece, emoji});
        else
            runs.back().text += piece;
        lastEmoji = emoji;
    }
    return runs;
}

int TextRenderer::runWidth(const Run& run, int pixelSize, bool bold) {
    int w = 0, h = 0;
    if (run.emoji) {
        TTF_SizeUTF8(emoji_, run.text.c_str(), &w, &h);
        // Emoji are drawn 1.1 times the text size high, in proportion: at size 20 a raw 120 x 100
        // picture becomes 22 high and 120 * 22 / 100 = 26 wide. renderLine() must scale by the
        // same rule, or lines would not match their measured width.
        const int target = static_cast<int>(std::lround(pixelSize * 1.1));
        return h > 0 ? w * target / h : 0;
    }
    if (TTF_Font* f = font(pixelSize, bold)) TTF_SizeUTF8(f, run.text.c_str(), &w, &h);
    return w;
}

int TextRenderer::measure(const std::string& text, int pixelSize, bool bold) {
    int w = 0;
    for (const Run& r : splitRuns(text)) w += runWidth(r, pixelSize, bold);
    return w;
}

// Fills lines greedily, word by word. A word wider than the box is not split but gets a line of
// its own, and an empty text still gives one empty line.
std::vector<TextRenderer::Line> TextRenderer::layout(const std::string& text, int pixelSize, bool bold, int boxW,
                                                     bool wrap) {
    std::vector<Line> lines(1);
    // Words keep their trailing space; a line break starts a new line.
    std::size_t i = 0;
    // The test includes text.size() so that a text ending in a space or line break gets a last
    // pass with an empty word, which leaves at the break below.
    while (i <= text.size()) {
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\n') ++j;
        const bool newline = j < text.size() && text[j] == '\n';
        std::string word = text.substr(i, j - i);
        if (j < text.size() && text[j] == ' ') word += ' ';
        if (!word.empty()) {
            std::vector<Run> runs = splitRuns(word);
            int width = 0;
            for (const Run& r : runs) width += runWidth(r, pixelSize, bold);
            Line& line = lines.back();
            if (wrap && !line.runs.empty() && line.width + width > boxW) {
                lines.push_back({});
            }
            // Fetched again because push_back() may have moved the lines and left `line` dangling.
            Line& target = lines.back();
            for (Run& r : runs) {
                // Neighbouring runs of the same kind are merged, so a line of plain words is drawn
                // in one call.
                if (!target.runs.empty() && target.runs.back().emoji == r.emoji)
                    target.runs.back().text += r.text;
                else
                    target.runs.push_back(std::move(r));
            }
            target.width += width;
        }
        if (newline) lines.push_back({});
        if (j >= text.size()) break;
        i = j + 1;
    }
    // Trailing spaces take no room at a line's end.
    for (Line& line : lines) {
        if (line.runs.empty() || line.runs.back().emoji) continue;
        std::string& t = line.runs.back().text;
        if (!t.empty() && t.back() == ' ') {
            // This may leave an empty run, which renderLine() skips.
            t.pop_back();
            line.width = 0;
            for (const Run& r : line.runs) line.width += runWidth(r, pixelSize, bold);
        }
    }
    return lines;
}

// The caller frees the surface. The font must be known to open at this size, as build() checks
// beforehand.
SDL_Surface* TextRenderer::renderLine(const Line& line, int pixelSize, bool bold, Color color) {
    TTF_Font* f = font(pixelSize, bold);
    const int height = TTF_FontHeight(f);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, line.width), height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, 0);
    int x = 0;
    for (const Run& run : line.runs) {
        if (run.text.empty()) continue;
        SDL_Surface* piece = nullptr;
        if (run.emoji) {
            // Emoji are rendered with white instead of the text's colour.
            SDL_Surface* raw = TTF_RenderUTF8_Blended(emoji_, run.text.c_str(), SDL_Color{255, 255, 255, 255});
            if (raw) {
                // SDL_SoftStretchLinear() needs both surfaces in the same 32-bit format.
                SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(raw);
                const int th = static_cast<int>(std::lround(pixelSize * 1.1));
                const int tw = argb && argb->h ? argb->w * th / argb->h : 0;
                if (argb && tw > 0) {
                    piece = SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_ARGB8888);
                    if (piece) SDL_SoftStretchLinear(argb, nullptr, piece, nullptr);
                }
                SDL_FreeSurface(argb);
            }
        } else {
            piece = TTF_RenderUTF8_Blended(f, run.text.c_str(), SDL_Color{color.r, color.g, color.b, 255});
        }
        if (!piece) continue;
        // Copying the pixels, alpha included, keeps the soft edges' colour; blending them onto the
        // cleared surface would darken them.
        SDL_SetSurfaceBlendMode(piece, SDL_BLENDMODE_NONE);
        SDL_Rect at{x, (height - piece->h) / 2, piece->w, piece->h};
        SDL_BlitSurface(piece, nullptr, out, &at);
        x += piece->w;
        SDL_FreeSurface(piece);
    }
    return out;
}

// Shrinks the text to no less than three quarters of its size before cutting it: 40 goes to 36, 32
// and then 30. The size reached is handed back through `pixelSize`, and the caller must lay out
// with it. If nothing fits, the ellipsis alone is returned.
std::string TextRenderer::fitOneLine(const std::string& text, int& pixelSize, bool bold, int boxW) {
    const int smallest = std::max(kMinPixels, pixelSize * 3 / 4);
    while (pixelSize > smallest && measure(text, pixelSize, bold) > boxW)
        pixelSize = std::max(smallest, static_cast<int>(pixelSize * 0.9));
    if (measure(text, pixelSize, bold) <= boxW) return text;
    static const std::string kEllipsis = "\xE2\x80\xA6";
    // Whole characters off the end until the rest and the ellipsis fit.
    std::string kept = text;
    while (!kept.empty()) {
        std::size_t cut = kept.size() - 1;
        while (cut > 0 && utf8::continuation(kept[cut])) --cut;
        // Spaces left at the cut go too, so that the ellipsis follows the last word directly.
        kept.resize(cut);
        while (!kept.empty() && kept.back() == ' ') kept.pop_back();
        if (measure(kept + kEllipsis, pixelSize, bold) <= boxW) break;
    }
    return kept + kEllipsis;
}

TextRenderer::Block TextRenderer::build(const std::string& text, const Style& style, int boxW, int boxH) {
    int size = std::max(kMinPixels, style.pixelSize);
    std::vector<Line> lines;
    int lineSkip = 0;
    if (style.ellipsis) {
        const std::string fitted = fitOneLine(text, size, style.bold, boxW);
        lines = layout(fitted, size, style.bold, boxW, false);
        TTF_Font* f = font(size, style.bold);
        if (!f) return {};
        lineSkip = TTF_FontLineSkip(f);
    } else {
        // Each smaller size is laid out anew, because the line breaks move with it.
        for (;;) {
            lines = layout(text, size, style.bold, boxW, style.wrap);
            TTF_Font* f = font(size, style.bold);
            if (!f) return {};
            lineSkip = TTF_FontLineSkip(f);
            int widest = 0;
            for (const Line& l : lines) widest = std::max(widest, l.width);
            const int height = lineSkip * static_cast<int>(lines.size());
            // Height may run over by a tenth, so a box of 100 takes 110. A box side of 0 or less
            // sets no bound, and text that does not wrap is never shrunk here.
            const bool fits = !style.wrap || ((widest <= boxW || boxW <= 0) && (height <= boxH * 1.1 || boxH <= 0));
            if (fits || size <= kMinPixels) break;
            size = std::max(kMinPixels, static_cast<int>(size * 0.9));
        }
    }
    // Starts at 1 so that a text without any width still gets a valid surface.
    int widest = 1;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    const int fontHeight = TTF_FontHeight(font(size, style.bold));
    // The last line needs only the font's height: three lines with a skip of 28 and a height of 26
    // take 2 * 28 + 26 = 82.
    const int totalH = lineSkip * (static_cast<int>(lines.size()) - 1) + fontHeight;
    // Light text gets a soft shadow so it reads on bright art.
    const bool shadow = style.color.r + style.color.g + style.color.b > 3 * 160;
    // One pixel up to size 27, then a fourteenth of the size, such as 3 at 42. The surface grows
    // by as much to the right and below.
    const int drop = shadow ? std::max(1, size / 14) : 0;
    SDL_Surface* block =
        SDL_CreateRGBSurfaceWithFormat(0, widest + drop, std::max(1, totalH) + drop, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!block) return {};
    SDL_FillRect(block, nullptr, 0);
    // Pass 0 lays down all the shadows before pass 1 draws the text, so no line's shadow falls on
    // another line's letters. Without a shadow only pass 1 runs.
    for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SDL_Surface* s = renderLine(lines[i], size, style.bold, style.color);
            if (!s) continue;
            int x = 0;
            // Lines are aligned within the widest one, not within boxW; the block is only as wide
            // as its text.
            if (style.align == Align::Center) x = (widest - lines[i].width) / 2;
            if (style.align == Align::Right) x = widest - lines[i].width;
            SDL_Rect at{x + (pass == 0 ? drop : 0), static_cast<int>(i) * lineSkip + (pass == 0 ? drop : 0), s->w, s->h};
            if (pass == 0) {
                SDL_SetSurfaceColorMod(s, 20, 10, 40);
                SDL_SetSurfaceAlphaMod(s, 110);
            }
            // Over a shadow the text has to blend, or its transparent pixels would wipe the shadow
            // out. With nothing beneath, a plain copy keeps the edges exact.
            SDL_SetSurfaceBlendMode(s, shadow ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            SDL_BlitSurface(s, nullptr, block, &at);
            SDL_FreeSurface(s);
        }
    }
    Block b;
    b.texture = SDL_CreateTextureFromSurface(renderer_, block);
    b.w = block->w;
    b.h = block->h;
    SDL_FreeSurface(block);
    if (b.texture) {
        SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(b.texture, SDL_ScaleModeLinear);
    }
    return b;
}

// The pointer is good for the current frame; a later endFrame() may destroy the block. A failed
// build is cached as well, with a null texture, and gives nullptr.
const TextRenderer::Block* TextRenderer::get(const std::string& text, const Style& style, int boxW, int boxH) {
    if (!regular_ || text.empty()) return nullptr;
    const std::uint32_t rgb = (style.color.r << 16) | (style.color.g << 8) | style.color.b;
    // Everything that build() reads must be in the key, or texts that look different would share a
    // texture.
    Key key{text, style.pixelSize, style.bold, rgb, static_cast<int>(style.align), style.wrap, style.ellipsis, boxW,
            boxH};
    auto it = cache_.find(key);
    if (it == cache_.end()) it = cache_.emplace(std::move(key), Entry{build(text, style, boxW, boxH), frame_}).first;
    it->second.lastUsed = frame_;
    return it->second.block.texture ? &it->second.block : nullptr;
}

void TextRenderer::endFrame() {
    ++frame_;
    // Below 64 blocks nothing is dropped, however old.
    if (cache_.size() < 64) return;
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            SDL_DestroyTexture(it->second.block.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace kestrova::sdl
