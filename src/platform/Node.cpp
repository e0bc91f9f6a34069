#include "platform/Node.h"

#include <algorithm>

#include "platform/Behaviour.h"
#include "platform/Components.h"
#include "platform/Engine.h"

namespace kestrova {

Node::Node(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

Node::~Node() {
    // By index: an onDestroy may still add components, which go the same way.
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Behaviour* b = components_[i]->behaviour_) engine_->unregisterBehaviour(*b);
    children_.clear();
    components_.clear();
    engine_->objectDestroyed(*this);
}

Node& Node::addChild(std::string name) {
    // Room for a few at once: most nodes that have children have several.
    if (children_.capacity() == 0) children_.reserve(4);
    children_.push_back(std::make_unique<Node>(*engine_, std::move(name)));
    Node& child = *children_.back();
    child.parent_ = this;
    child.live_ = live_;
    return child;
}

void Node::setParent(Node& newParent) {
    if (!parent_ || parent_ == &newParent) return;
    std::unique_ptr<Node> self = parent_->takeChild(*this);
    parent_ = &newParent;
    newParent.children_.push_back(std::move(self));
    const bool nowLive = newParent.live_ && active_;
    if (nowLive != live_) {
        propagateActive(nowLive);
    }
}

std::unique_ptr<Node> Node::takeChild(Node& child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& p) { return p.get() == &child; });
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    return owned;
}

void Node::setAsLastSibling() {
    if (!parent_ || parent_->children_.back().get() == this) return;
    // Looked for from the end, where what was lately drawn above the rest lies.
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.rbegin(), siblings.rend(), [&](auto& p) { return p.get() == this; });
    std::rotate(std::prev(it.base()), it.base(), siblings.end());
}

int Node::siblingIndex() const {
    if (!parent_) return 0;
    const auto& siblings = parent_->children_;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

Node* Node::find(std::string_view name) { return name_ == name ? this : findBelow(name); }

Node* Node::findBelow(std::string_view name) {
    // Leaves (most nodes) are looked at here, without a call of their own.
    for (auto& c : children_) {
        if (c->name_ == name) return c.get();
        if (!c->children_.empty())
            if (Node* hit = c->findBelow(name)) return hit;
    }
    return nullptr;
}

Node* Node::child(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

void Node::changeActive(bool active) {
    const bool parentLive = !parent_ || parent_->live_;
    active_ = active;
    if (!parentLive) return;
    // A leaf with no one to tell (a highlight, a label) only changes its own state.
    if (!listeners_ && children_.empty())
        live_ = active;
    else
        propagateActive(active);
}

void Node::propagateActive(bool nowLive) {
    live_ = nowLive;
    // By index, over what was there when the change began: an onEnable or
    // onDisable may add components or children (an Animator made on first
    // use), which grow these lists; what is added already has the new state.
    for (std::size_t i = 0, n = listeners_ ? components_.size() : 0; i < n; ++i) {
        const Component& c = *components_[i];
        if (nowLive && c.button_) c.button_->shown();
        Behaviour* b = c.behaviour_;
        if (!b) continue;
        if (!b->destroyed_) {
            if (!b->started_) {
                if (nowLive) engine_->startDue();
            } else if (b->wantsUpdate) {
                engine_->updating(*b, nowLive);
            }
        }
        if (!b->awoken_) continue;
        if (nowLive)
            b->onEnable();
        else
            b->onDisable();
    }
    for (std::size_t i = 0, n = children_.size(); i < n && i < children_.size(); ++i)
        if (children_[i]->active_) children_[i]->propagateActive(nowLive);
}

void Node::attach(std::unique_ptr<Component> component) {
    component->node_ = this;
    components_.push_back(std::move(component));
    Component& added = *components_.back();
    if (added.button_ || added.behaviour_) listeners_ = true;
    if (added.button_ && live_) added.button_->shown();
    if (added.behaviour_) engine_->registerBehaviour(*added.behaviour_);
}

Vec2 Node::worldPosition() const {
    if (!parent_) return position;
    const Vec2 ps = parent_->worldScale();
    return parent_->worldPosition() + rotate({position.x * ps.x, position.y * ps.y}, parent_->worldRotation());
}

Vec2 Node::worldScale() const {
    if (!parent_) return scale;
    const Vec2 ps = parent_->worldScale();
    return {scale.x * ps.x, scale.y * ps.y};
}

float Node::worldRotation() const { return parent_ ? parent_->worldRotation() + rotation : rotation; }

Vec2 Node::toLocal(Vec2 world) const {
    const Vec2 d = rotate(world - worldPosition(), -worldRotation());
    const Vec2 s = worldScale();
    return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0};
}

}  // namespace kestrova
