/*
 * Records a frame as a list of drawing items and repaints only the parts of the screen that differ
 * from the frame before. A frame runs from begin() through fill(), copy() and geometry() to
 * draw(), which compares the old and new lists, merges the changed bounds into a few rectangles
 * and redraws the items that touch them. When only some items change, beginPatch(), the same
 * drawing calls, replace() and drawPatch() exchange a stretch of the list without recording the
 * rest. Both paths end in paint(), which leaves pixels outside its returned rectangles as the
 * render target held them.
 */
#include "platform/sdl/DisplayList.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kestrova::sdl {

namespace {
constexpr int kMaxRects = 12;
constexpr double kFullShare = 0.6;  // redraw everything past this share of the screen

bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool sameFRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Gives the whole pixels that a float box may touch. For x from 10.2 to 20.5, l is 10 - 1 = 9 and
// r is 21 + 1 = 22, so the width is 13.
SDL_Rect outward(float x0, float y0, float x1, float y1) {
    // One pixel more on each side: linear filtering reaches past the edge.
    const int l = static_cast<int>(std::floor(x0)) - 1, t = static_cast<int>(std::floor(y0)) - 1;
    const int r = static_cast<int>(std::ceil(x1)) + 1, b = static_cast<int>(std::ceil(y1)) + 1;
    return {l, t, std::max(0, r - l), std::max(0, b - t)};
}

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

long area(const SDL_Rect& r) { return static_cast<long>(r.w) * r.h; }

// Joins overlapping rectangles and close ones. Past kMaxRects it joins more:
// the pair whose union adds the least area (so sparkles far apart stay small
// rectangles of their own), after joining in drawing order while there are
// very many.
std::vector<SDL_Rect> merge(std::vector<SDL_Rect> rects) {
    // Needs i < j: the union stays at i, and erasing j moves only the entries behind it.
    auto join = [&](std::size_t i, std::size_t j) {
        rects[i] = unite(rects[i], rects[j]);
        rects.erase(rects.begin() + static_cast<long>(j));
    };
    // Runs until a full pass joins nothing, since a rectangle that grew may now reach one of lower
    // index that was already compared.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size();) {
                // Close means that the union is at most a quarter larger than the two areas
                // together. Two 10 by 10 squares with a gap of 2 have a union of 220, within 200 *
                // 5 / 4 = 250, and are joined; with a gap of 10 it is 300 and they stay apart.
                if (SDL_HasIntersection(&rects[i], &rects[j]) ||
                    area(unite(rects[i], rects[j])) <= (area(rects[i]) + area(rects[j])) * 5 / 4) {
                    join(i, j);
                    joined = true;
                    j = i + 1;  // the grown one may now reach those already passed
                } else {
                    ++j;
                }
            }
    }
    while (rects.size() > 2 * kMaxRects) join(rects.size() - 2, rects.size() - 1);
    // Each round compares every pair, which stays cheap because at most 24 rectangles get here:
    // 276 pairs in the first round.
    while (rects.size() > kMaxRects) {
        std::size_t bestI = 0, bestJ = 1;
        long bestGrowth = -1;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // The pixels that would be redrawn only because of the join.
                const long growth = area(unite(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
                if (bestGrowth < 0 || growth < bestGrowth) bestI = i, bestJ = j, bestGrowth = growth;
            }
        join(bestI, bestJ);
    }
    return rects;
}
// Whether the item paints every pixel of `r`, whatever lies below: an opaque
// fill or unturned opaque copy whose inside (a pixel in from each edge, as
// renderers round edges their own way) and clip hold all of `r`.
bool covers(const DisplayList::Item& item, const SDL_Rect& r) {
    using Kind = DisplayList::Item::Kind;
    if ((item.kind != Kind::Fill && item.kind != Kind::Copy) || item.blend != SDL_BLENDMODE_NONE ||
        item.color.a != 255)
        return false;
    // Rounds inwards, the opposite of outward(): a box at 0,0 of 100 by 50 counts as covering only
    // 1,1 to 99,49. A fill exactly as large as the screen therefore does not cover the whole
    // screen; it has to reach past the edges.
    const int l = static_cast<int>(std::ceil(item.dst.x)) + 1, t = static_cast<int>(std::ceil(item.dst.y)) + 1;
    const int rr = static_cast<int>(std::floor(item.dst.x + item.dst.w)) - 1;
    const int b = static_cast<int>(std::floor(item.dst.y + item.dst.h)) - 1;
    const SDL_Rect inside{l, t, rr - l, b - t};
    auto holds = [&r](const SDL_Rect& o) {
        return r.x >= o.x && r.y >= o.y && r.x + r.w <= o.x + o.w && r.y + r.h <= o.y + o.h;
    };
    return holds(inside) && holds(item.clip);
}
}  // namespace

bool DisplayList::Item::operator==(const Item& o) const {
    // The bounds are not compared because they follow from the fields that are. Textures are
    // compared by pointer, so new pixels in the same texture do not show up as a difference.
    if (kind != o.kind || texture != o.texture || !sameFRect(dst, o.dst) || angle != o.angle || flip != o.flip ||
        !sameColor(color, o.color) || blend != o.blend || !sameRect(clip, o.clip) ||
        vertices.size() != o.vertices.size())
        return false;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const SDL_Vertex &a = vertices[i], &b = o.vertices[i];
        if (a.position.x != b.position.x || a.position.y != b.position.y || !sameColor(a.color, b.color) ||
            a.tex_coord.x != b.tex_coord.x || a.tex_coord.y != b.tex_coord.y)
            return false;
    }
    return true;
}

void DisplayList::begin(SDL_Rect screen) {
    screen_ = screen;
    clips_.assign(1, screen);
    // The last list, with any patches made to it, becomes the one that draw() compares against.
    // Calling begin() twice without drawing would lose the frame that is on screen as the base.
    previous_.swap(current_);
    current_.clear();
}

void DisplayList::pushClip(SDL_Rect clip) {
    SDL_Rect inside{};
    // An empty clip is still pushed, so each popClip() matches its pushClip(); until then push()
    // drops every item.
    if (!SDL_IntersectRect(&clips_.back(), &clip, &inside)) inside = {clip.x, clip.y, 0, 0};
    clips_.push_back(inside);
}

void DisplayList::popClip() {
    // The screen's own clip at the bottom stays, as push() and pushClip() read back() without a
    // check.
    if (clips_.size() > 1) clips_.pop_back();
}

void DisplayList::push(Item item) {
    // The clip is stored with the item because execute() runs long after the clip stack has
    // changed.
    item.clip = clips_.back();
    SDL_Rect visible{};
    if (!SDL_IntersectRect(&item.bounds, &item.clip, &visible)) return;  // nothing of it shows
    // Trimmed to what shows, so hidden parts never enlarge the redrawn area. Items dropped above
    // take no place in the list, which matters to anyone counting indices for replace().
    item.bounds = visible;
    (patching_ ? staged_ : current_).push_back(std::move(item));
}

void DisplayList::fill(SDL_FRect rect, SDL_Color color) {
    Item item;
    item.kind = Item::Kind::Fill;
    item.dst = rect;
    item.color = color;
    // Only a fully opaque fill goes unblended, and covers() accepts no other; an alpha of 254
    // already blends.
    item.blend = color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    item.bounds = outward(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h);
    push(std::move(item));
}

void DisplayList::copy(SDL_Texture* texture, SDL_FRect dst, SDL_Color mod, int flip, double angle,
                       SDL_BlendMode blend) {
    if (!texture) return;
    Item item;
    // Only a plain Copy can hide what lies below it in covers(), so a turned or flipped one is
    // kept apart.
    item.kind = angle == 0 && flip == SDL_FLIP_NONE ? Item::Kind::Copy : Item::Kind::CopyEx;
    item.texture = texture;
    item.dst = dst;
    item.angle = angle;
    item.flip = flip;
    item.color = mod;
    item.blend = blend;
    if (angle == 0) {
        item.bounds = outward(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
    } else {
        // The turned box's extent around its centre.
        const double a = angle * M_PI / 180;
        const float c = static_cast<float>(std::abs(std::cos(a))), s = static_cast<float>(std::abs(std::sin(a)));
        // Half the width and height of the upright box around the turned one. For 100 by 50 at 90
        // degrees, c is about 0 and s is 1, so hw is 25 and hh is 50. The absolute values make it
        // hold for any angle.
        const float hw = (dst.w * c + dst.h * s) / 2, hh = (dst.w * s + dst.h * c) / 2;
        const float cx = dst.x + dst.w / 2, cy = dst.y + dst.h / 2;
        item.bounds = outward(cx - hw, cy - hh, cx + hw, cy + hh);
    }
    push(std::move(item));
}

void DisplayList::geometry(SDL_Texture* texture, std::vector<SDL_Vertex> vertices, SDL_BlendMode blend) {
    if (vertices.empty()) return;
    Item item;
    item.kind = Item::Kind::Geometry;
    item.texture = texture;
    item.blend = blend;
    // Starts from the first vertex, which exists because an empty list has returned. The extent
    // must be taken before the vertices are moved into the item.
    float x0 = vertices[0].position.x, y0 = vertices[0].position.y, x1 = x0, y1 = y0;
    for (const auto& v : vertices) {
        x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    item.bounds = outward(x0, y0, x1, y1);
    item.vertices = std::move(vertices);
    push(std::move(item));
}

std::vector<SDL_Rect> DisplayList::changes(const std::vector<Item>& before, const std::vector<Item>& after) {
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
    std::size_t suffix = 0;
    // Stops short of the prefix, so no item is counted at both ends. From A B C D to A X B C D the
    // prefix is 1 and the suffix 3, leaving only X as changed.
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    std::vector<SDL_Rect> rects;
    const std::size_t nb = before.size() - prefix - suffix, na = after.size() - prefix - suffix;
    if (nb == na) {
        // The same items in the same order: only the ones that differ changed.
        for (std::size_t i = 0; i < nb; ++i)
            if (!(before[prefix + i] == after[prefix + i])) {
                // Both places are needed: the old one to bring back what lay beneath, the new one
                // to show the item.
                rects.push_back(before[prefix + i].bounds);
                rects.push_back(after[prefix + i].bounds);
            }
    } else {
        // With different counts the items in the middle cannot be paired by position, so all of
        // them count as changed.
        for (std::size_t i = 0; i < nb; ++i) rects.push_back(before[prefix + i].bounds);
        for (std::size_t i = 0; i < na; ++i) rects.push_back(after[prefix + i].bounds);
    }
    std::erase_if(rects, [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; });
    return merge(std::move(rects));
}

void DisplayList::execute(SDL_Renderer* renderer, const Item& item, const SDL_Rect& area) {
    SDL_Rect clip{};
    // Drawing is held to the rectangle being repainted, so a blended item is not laid a second
    // time over pixels outside it.
    if (!SDL_IntersectRect(&item.clip, &area, &clip)) return;
    SDL_RenderSetClipRect(renderer, &clip);
    switch (item.kind) {
        case Item::Kind::Fill:
            SDL_SetRenderDrawBlendMode(renderer, item.blend);
            SDL_SetRenderDrawColor(renderer, item.color.r, item.color.g, item.color.b, item.color.a);
            SDL_RenderFillRectF(renderer, &item.dst);
            break;
        case Item::Kind::Copy:
        case Item::Kind::CopyEx:
            // Blend mode and tints stay on a texture between calls, and items may share one, so
            // they are set for every copy.
            SDL_SetTextureBlendMode(item.texture, item.blend);
            SDL_SetTextureColorMod(item.texture, item.color.r, item.color.g, item.color.b);
            SDL_SetTextureAlphaMod(item.texture, item.color.a);
            if (item.kind == Item::Kind::Copy)
                SDL_RenderCopyF(renderer, item.texture, nullptr, &item.dst);
            else
                SDL_RenderCopyExF(renderer, item.texture, nullptr, &item.dst, item.angle, nullptr,
                                  static_cast<SDL_RendererFlip>(item.flip));
            break;
        case Item::Kind::Geometry:
            if (item.texture) {
                SDL_SetTextureBlendMode(item.texture, item.blend);
                // Undoes a tint left by an earlier copy; here the colours come from the vertices.
                SDL_SetTextureColorMod(item.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(item.texture, 255);
            }
            SDL_RenderGeometry(renderer, item.texture, item.vertices.data(), static_cast<int>(item.vertices.size()),
                               nullptr, 0);
            break;
    }
}

void DisplayList::beginPatch() {
    // From here until drawPatch(), push() collects into staged_ and leaves the recorded list
    // alone.
    patching_ = true;
    clips_.assign(1, screen_);
    staged_.clear();
    patchRects_.clear();
}

std::size_t DisplayList::replace(std::size_t first, std::size_t count) {
    const std::size_t made = staged_.size();
    // Limits the range to the list: with 10 items, first 8 and count 5 replace 2, while first 12
    // replaces none and appends.
    count = std::min(count, current_.size() - std::min(first, current_.size()));
    first = std::min(first, current_.size());
    // With equal counts only the items that differ are exchanged and repainted, so recording an
    // unchanged stretch again costs no drawing.
    if (made == count) {
        for (std::size_t i = 0; i < made; ++i)
            if (!(current_[first + i] == staged_[i])) {
                patchRects_.push_back(current_[first + i].bounds);
                patchRects_.push_back(staged_[i].bounds);
                current_[first + i] = std::move(staged_[i]);
            }
    } else {
        const auto at = current_.begin() + static_cast<long>(first);
        for (auto it = at; it != at + static_cast<long>(count); ++it) patchRects_.push_back(it->bounds);
        for (const Item& item : staged_) patchRects_.push_back(item.bounds);
        current_.erase(at, at + static_cast<long>(count));
        // The position is worked out anew because the erase invalidated `at`.
        current_.insert(current_.begin() + static_cast<long>(first), std::make_move_iterator(staged_.begin()),
                        std::make_move_iterator(staged_.end()));
    }
    staged_.clear();
    // Indices after the replaced stretch shift by this number less the count removed, so a caller
    // that keeps such indices has to adjust them.
    return made;
}

std::vector<SDL_Rect> DisplayList::drawPatch(SDL_Renderer* renderer, bool full) {
    patching_ = false;
    // Items recorded after the last replace() belong to no place in the list and are dropped.
    staged_.clear();
    std::erase_if(patchRects_, [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; });
    return paint(renderer, merge(std::move(patchRects_)), full);
}

std::vector<SDL_Rect> DisplayList::draw(SDL_Renderer* renderer, bool full) {
    // A full repaint skips the comparison, as paint() puts the whole output in place of the
    // rectangles anyway.
    return paint(renderer, full ? std::vector<SDL_Rect>{} : changes(previous_, current_), full);
}

std::vector<SDL_Rect> DisplayList::paint(SDL_Renderer* renderer, std::vector<SDL_Rect> rects, bool full) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    const SDL_Rect whole{0, 0, w, h};
    if (full) rects.assign(1, whole);
    long total = 0;
    for (auto& r : rects) {
        SDL_IntersectRect(&r, &whole, &r);
        total += area(r);
    }
    // At 1280 by 720, 921600 pixels, a total above 552960 becomes one full repaint. Areas shared
    // by two rectangles count twice.
    if (total > kFullShare * area(whole)) rects.assign(1, whole);
    std::erase_if(rects, [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; });
    for (const SDL_Rect& r : rects) {
        // What the top-most covering item hides is not drawn.
        std::size_t first = current_.size();
        while (first > 0 && !covers(current_[first - 1], r)) --first;
        // The search stops one past the covering item, so this steps back to draw that item too.
        // With no cover, first is 0 and drawing starts at the bottom of the list.
        if (first > 0) --first;
        for (std::size_t i = first; i < current_.size(); ++i)
            if (SDL_HasIntersection(&current_[i].bounds, &r)) execute(renderer, current_[i], r);
    }
    // execute() leaves its last clip set, which would cut off whatever is drawn next.
    SDL_RenderSetClipRect(renderer, nullptr);
    return rects;
}

}  // namespace kestrova::sdl
