#pragma once
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/InlineList.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Pool.h"

namespace kestrova {

class Behaviour;
class Component;
class Engine;
class KeptScene;
class Node;
struct Button;

// How a component of one type is copied, for a scene kept for reuse: a copy
// as built, and its settings put back into the live one.
struct ComponentCopy {
    std::unique_ptr<Component> (*make)(const Component&);
    void (*assign)(Component& live, const Component& asBuilt);
};

template <class T>
inline constexpr ComponentCopy kComponentCopy{
    [](const Component& c) -> std::unique_ptr<Component> { return std::make_unique<T>(static_cast<const T&>(c)); },
    [](Component& live, const Component& asBuilt) { static_cast<T&>(live) = static_cast<const T&>(asBuilt); }};

// A part attached to a node: drawing data, input, or a controller.
class Component : public Object {
public:
    Node& node() const { return *node_; }
    bool attached() const { return node_ != nullptr; }

protected:
    Component() = default;
    // A copy is attached nowhere; assigning keeps the node and the kind.
    Component(const Component& other) : Object(other), copy_(other.copy_) {}
    Component& operator=(const Component& other) {
        Object::operator=(other);
        return *this;
    }

private:
    friend class Node;
    friend class Behaviour;
    friend class KeptScene;
    friend struct Button;
    Node* node_ = nullptr;
    // This component as a behaviour or a button, set by its own constructor.
    Behaviour* behaviour_ = nullptr;
    Button* button_ = nullptr;
    // Null for a type that cannot be copied: its scene is built each time.
    const ComponentCopy* copy_ = nullptr;
};

// One object of the scene graph. Owns its children and components; a node is
// live (drawn, tappable, updated) only while it and all its ancestors are active.
class Node : public Object {
public:
    Node(Engine& engine, std::string name);
    ~Node() override;
    // A node owns its tree: it is made in place, never copied.
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return *engine_; }
    Node* parent() const { return parent_; }
    std::span<const std::unique_ptr<Node>> children() const { return children_; }

    Node& addChild(std::string name);
    // Moves this node under another parent (keeps its local values).
    void setParent(Node& newParent);
    // Drawn above its siblings: moved to the end of the parent's list.
    void setAsLastSibling();
    int siblingIndex() const;

    // Depth-first search of this node and its descendants.
    Node* find(std::string_view name);
    // Direct child by name.
    Node* child(std::string_view name) const;

    bool active() const { return active_; }
    bool activeInHierarchy() const { return live_; }
    // Setting what is already set costs a comparison here.
    void setActive(bool active) {
        if (active_ != active) changeActive(active);
    }

    template <class T, class... Args>
    T& add(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        if constexpr (std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>)
            static_cast<Component&>(*owned).copy_ = &kComponentCopy<T>;
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    template <class T>
    T* get() const {
        for (const auto& c : components_) {
            if constexpr (std::is_same_v<T, Button>) {
                if (c->button_) return c->button_;
            } else if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }
    std::span<const std::unique_ptr<Component>> components() const { return components_.view(); }

    // Transform, relative to the parent; rotation in degrees, counter-clockwise on screen.
    Vec2 position;
    Vec2 scale{1, 1};
    float rotation = 0;
    Vec2 size{0, 0};

    Vec2 worldPosition() const;
    Vec2 worldScale() const;
    float worldRotation() const;
    // Converts a point in world units to this node's local units.
    Vec2 toLocal(Vec2 world) const;

private:
    friend class Engine;
    friend class KeptScene;
    void attach(std::unique_ptr<Component> component);
    // Takes a child out of this node's list and hands it over.
    std::unique_ptr<Node> takeChild(Node& child);
    void changeActive(bool active);
    Node* findBelow(std::string_view name);
    void propagateActive(bool nowLive);

    Engine* engine_;
    std::string name_;
    Node* parent_ = nullptr;
    bool active_ = true;
    bool live_ = true;  // active here and in every ancestor; kept up to date by setActive and setParent
    bool listeners_ = false;  // a behaviour or a button among the components, told when live_ changes
    std::vector<std::unique_ptr<Node>, pool::Allocator<std::unique_ptr<Node>>> children_;
    InlineList<std::unique_ptr<Component>, 2> components_;
};

}  // namespace kestrova
