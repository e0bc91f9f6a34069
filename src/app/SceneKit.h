#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/Components.h"
#include "platform/Node.h"

namespace kestrova::scene {

// The design screen, origin at its centre, y down.
inline constexpr float kScreenWidth = 1080;
inline constexpr float kScreenHeight = 1920;

// Colours of the menu's and the login screen's texts.
inline constexpr Color kGold{255, 214, 90, 255};
inline constexpr Color kSoft{226, 218, 255, 255};
inline constexpr Color kWarning{255, 110, 100, 255};

// The few shapes every scene builder makes: a sized node, a picture, a text, a button.
inline Node& child(Node& parent, std::string_view name, Vec2 position, Vec2 size) {
    Node& n = parent.addChild(std::string(name));
    n.position = position;
    n.size = size;
    return n;
}

inline Image& picture(Node& parent, std::string_view name, std::string_view sprite, Vec2 position, Vec2 size) {
    Image& image = child(parent, name, position, size).add<Image>();
    image.sprite = sprite;
    return image;
}

inline Text& label(Node& parent, std::string_view name, std::string_view text, Vec2 position, Vec2 size,
                   float fontSize) {
    Text& t = child(parent, name, position, size).add<Text>();
    t.text = text;
    t.fontSize = fontSize;
    return t;
}

// A bold gold text: the titles, the reward amounts and the codes.
inline Text& goldLabel(Node& parent, std::string_view name, std::string_view text, Vec2 position, Vec2 size,
                       float fontSize) {
    Text& t = label(parent, name, text, position, size, fontSize);
    t.bold = true;
    t.color = kGold;
    return t;
}

// A picture that takes taps, with a bold caption unless `text` is empty.
inline Node& button(Node& parent, std::string_view name, std::string_view sprite, Vec2 position, Vec2 size,
                    std::string_view text, float fontSize, std::function<void()> onClick) {
    Image& image = picture(parent, name, sprite, position, size);
    image.node().add<Button>().onClick.add(std::move(onClick));
    if (!text.empty()) label(image.node(), "Label", text, {0, -size.y * 0.04f}, size * 0.9f, fontSize).bold = true;
    return image.node();
}

// The close button of a panel: its size, and its centre's distance from the
// panel's right and top edges.
inline constexpr float kCloseSize = 96;
inline constexpr float kCloseInset = 70;

// A window's body over a screen: a dimmed screen that takes the taps, the
// framed panel and a bold gold title, centred and clear of a close button
// on either side. The caller hides it once built.
inline Node& panel(Node& parent, std::string_view name, Vec2 size, std::string_view title) {
    Node& p = child(parent, name, {0, 0}, size);
    picture(p, "Dim", "ui_dim", {0, 0}, {kScreenWidth, kScreenHeight}).raycastTarget = true;
    picture(p, "Frame", "window", {0, 0}, size).raycastTarget = true;
    const float clear = 2 * (kCloseInset + kCloseSize / 2 + 20);
    goldLabel(p, "Title", title, {0, -size.y / 2 + 90}, {size.x - clear, 90}, 58);
    return p;
}

// A small panel with a message under its title, hidden; its buttons are the caller's.
inline Node& messagePanel(Node& parent, std::string_view name, std::string_view title, std::string_view message) {
    Node& p = panel(parent, name, {860, 600}, title);
    label(p, "Message", message, {0, -30}, {720, 220}, 40).color = kSoft;
    p.setActive(false);
    return p;
}

// The close button in the top right corner of a panel of `size`.
inline Node& closeButton(Node& panel, std::string_view name, Vec2 size, std::function<void()> onClick) {
    return button(panel, name, "icon_close", {size.x / 2 - kCloseInset, -size.y / 2 + kCloseInset},
                  {kCloseSize, kCloseSize}, "", 0, std::move(onClick));
}

}  // namespace kestrova::scene
