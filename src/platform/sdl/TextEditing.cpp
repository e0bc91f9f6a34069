/*
 * Edits UTF-8 text by byte offset, stepping over whole code points so that caret and anchor stay
 * on their boundaries. Typing and deleting a selection both go through insert(), and the movement
 * methods pull the anchor along unless the selection is being extended. After the text is changed
 * from outside, clamp() must run before further edits.
 */
#include "platform/sdl/TextEditing.h"

#include "platform/Utf8.h"

namespace kestrova::sdl {

namespace {
using utf8::continuation;

std::size_t prevBoundary(const std::string& s, std::size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && continuation(s[i])) --i;
    return i;
}

std::size_t nextBoundary(const std::string& s, std::size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && continuation(s[i])) ++i;
    return i;
}
}  // namespace

// A limit of 0 means no limit. Characters outside the selection count first: with "ell" selected
// in "hello" and a limit of 6, two are kept and up to four of the input fit. With no room left the
// selection is still removed.
void TextEditState::insert(const std::string& input, std::size_t limit) {
    std::string clean;
    for (char c : input)
        if (c != '\n' && c != '\r') clean += c;
    const std::size_t start = selectionStart();
    if (limit) {
        const std::size_t kept =
            utf8::characters(text) - utf8::characters(std::string_view(text).substr(start, selectionEnd() - start));
        clean.resize(utf8::prefixBytes(clean, limit > kept ? limit - kept : 0));
    }
    text.replace(start, selectionEnd() - start, clean);
    caret = anchor = start + clean.size();
}

void TextEditState::backspace() {
    if (hasSelection()) {
        insert("", 0);
        return;
    }
    const std::size_t from = prevBoundary(text, caret);
    text.erase(from, caret - from);
    caret = anchor = from;
}

void TextEditState::deleteForward() {
    if (hasSelection()) {
        insert("", 0);
        return;
    }
    text.erase(caret, nextBoundary(text, caret) - caret);
    anchor = caret;
}

// Without extending, a selection collapses to its left end and the caret moves no further.
void TextEditState::left(bool extend) {
    if (!extend && hasSelection())
        caret = selectionStart();
    else
        caret = prevBoundary(text, caret);
    if (!extend) anchor = caret;
}

void TextEditState::right(bool extend) {
    if (!extend && hasSelection())
        caret = selectionEnd();
    else
        caret = nextBoundary(text, caret);
    if (!extend) anchor = caret;
}

void TextEditState::home(bool extend) {
    caret = 0;
    if (!extend) anchor = caret;
}

void TextEditState::end(bool extend) {
    caret = text.size();
    if (!extend) anchor = caret;
}

void TextEditState::selectAll() {
    anchor = 0;
    caret = text.size();
}

void TextEditState::clamp() {
    if (caret > text.size()) caret = text.size();
    if (anchor > text.size()) anchor = text.size();
    while (caret > 0 && caret < text.size() && continuation(text[caret])) --caret;
    while (anchor > 0 && anchor < text.size() && continuation(text[anchor])) --anchor;
}

std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (char c : s)
        if (!continuation(c)) ++n;
    return n;
}

// Each bullet takes three bytes, so byte offsets into the text do not carry over to the masked
// string.
std::string masked(const std::string& s) {
    std::string out;
    for (std::size_t i = 0, n = codePoints(s); i < n; ++i) out += "\xE2\x80\xA2";
    return out;
}

}  // namespace kestrova::sdl
