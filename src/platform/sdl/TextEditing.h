#pragma once
#include <cstddef>
#include <string>

namespace kestrova::sdl {

// The editing state of a focused input field: UTF-8 text, a caret and a
// selection anchor (byte offsets on code-point boundaries). Pure, so the
// keyboard handling can be tested without a window.
struct TextEditState {
    std::string text;
    std::size_t caret = 0;
    std::size_t anchor = 0;  // equals caret when nothing is selected

    bool hasSelection() const { return caret != anchor; }
    std::size_t selectionStart() const { return caret < anchor ? caret : anchor; }
    std::size_t selectionEnd() const { return caret < anchor ? anchor : caret; }
    std::string selectedText() const { return text.substr(selectionStart(), selectionEnd() - selectionStart()); }

    // Replaces the selection by `input` (line breaks dropped). With a limit,
    // only as much of the input as fits in `limit` bytes is taken, cut on a
    // code-point boundary, so the stored text never holds half a character.
    void insert(const std::string& input, std::size_t limit);
    void backspace();
    void deleteForward();
    void left(bool extend);
    void right(bool extend);
    void home(bool extend);
    void end(bool extend);
    void selectAll();
    // Keeps the caret inside text changed from elsewhere.
    void clamp();
};

// Number of code points in a UTF-8 string.
std::size_t codePoints(const std::string& s);
// The same number of bullets, for a password field.
std::string masked(const std::string& s);

}  // namespace kestrova::sdl
