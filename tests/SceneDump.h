/*
 * Prints a scene tree as text, so that two scenes can be compared as strings. dumpScene starts at
 * the root with depth 0, and dumpNode writes the node, then its components, then calls itself for
 * the children. A node is indented by its depth and its components by two more: at depth 1 they
 * start after 3 spaces.
 */
#pragma once
#include <sstream>
#include <string>
#include <typeinfo>

#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova::test {

// Every node under `root`, depth first in sibling order, with its transform,
// its flags and each component's state: two scenes that print the same look
// and take taps the same.
inline void dumpNode(std::ostream& out, const Node& n, int depth) {
    out << std::string(static_cast<std::size_t>(depth), ' ') << n.name() << " active=" << n.active()
        << " live=" << n.activeInHierarchy() << " at=" << n.position.x << ',' << n.position.y << " scale=" << n.scale.x
        << ',' << n.scale.y << " rot=" << n.rotation << " size=" << n.size.x << ',' << n.size.y << '\n';
    for (const auto& c : n.components()) {
        out << std::string(static_cast<std::size_t>(depth) + 2, ' ');
        // The casts print numbers even where a channel is a byte-sized type, which a stream would
        // write as a character.
        const auto colour = [&](Color k) { out << int(k.r) << '.' << int(k.g) << '.' << int(k.b) << '.' << int(k.a); };
        if (const auto* t = dynamic_cast<const Text*>(c.get())) {
            out << "Text \"" << t->text << "\" " << t->fontSize << ' ' << int(t->align) << ' ' << t->bold << t->ellipsis
                << ' ';
            colour(t->color);
        } else if (const auto* i = dynamic_cast<const Image*>(c.get())) {
            out << "Image " << i->sprite << ' ' << i->fillAmount << ' ' << i->raycastTarget << ' ';
            colour(i->color);
        } else if (const auto* b = dynamic_cast<const Button*>(c.get())) {
            out << "Button " << bool(b->interactable) << " tappable=" << b->tappable() << " handlers=" << !b->onClick.empty();
        } else if (const auto* a = dynamic_cast<const Animator*>(c.get())) {
            out << "Animator " << a->state() << ' ' << a->playing() << ' ' << a->time() << ' ' << a->length() << ' '
                << a->speed << " handlers=" << !a->onEnd.empty();
        } else if (const auto* beh = dynamic_cast<const Behaviour*>(c.get())) {
            // The text of typeid names depends on the compiler, so compare dumps made by the same
            // build only.
            out << typeid(*beh).name() << " started=" << beh->started();
        } else {
            // Any other component shows its type alone: a difference in its fields does not appear
            // in the dump.
            out << typeid(*c).name();
        }
        out << '\n';
    }
    for (const auto& child : n.children()) dumpNode(out, *child, depth + 1);
}

inline std::string dumpScene(const Node& root) {
    std::ostringstream out;
    dumpNode(out, root, 0);
    return out.str();
}

}  // namespace kestrova::test
