#pragma once
#include <string>

#include "platform/Components.h"
#include "platform/Node.h"

namespace kestrova::scene {

// The few shapes every scene builder makes: a sized node, a picture, a text.
inline Node& child(Node& parent, const std::string& name, Vec2 position, Vec2 size) {
    Node& n = parent.addChild(name);
    n.position = position;
    n.size = size;
    return n;
}

inline Image& picture(Node& parent, const std::string& name, const std::string& sprite, Vec2 position, Vec2 size) {
    Image& image = child(parent, name, position, size).add<Image>();
    image.sprite = sprite;
    return image;
}

inline Text& label(Node& parent, const std::string& name, const std::string& text, Vec2 position, Vec2 size,
                   float fontSize) {
    Text& t = child(parent, name, position, size).add<Text>();
    t.text = text;
    t.fontSize = fontSize;
    return t;
}

}  // namespace kestrova::scene
