#include "platform/KeptScene.h"

#include <algorithm>

#include "platform/Behaviour.h"
#include "platform/Components.h"
#include "platform/Engine.h"

namespace kestrova {

namespace {
// Copies made while references follow revival.
struct FollowingRevival {
    FollowingRevival() { tRefsFollowRevival = true; }
    ~FollowingRevival() { tRefsFollowRevival = false; }
};
}  // namespace

std::unique_ptr<KeptScene> KeptScene::capture(Node& root, std::span<Behaviour* const> built, std::string name,
                                              std::string variant) {
    std::unique_ptr<KeptScene> kept(new KeptScene());
    kept->name_ = std::move(name);
    kept->variant_ = std::move(variant);
    if (!kept->record(root)) return nullptr;
    std::size_t madeHere = 0;
    for (Behaviour* b : built) {
        if (!b) continue;
        ++madeHere;
        kept->behaviours_.push_back(b);
    }
    // Every behaviour the build made lies in the scene, each once.
    std::size_t inTree = 0;
    for (const Part& p : kept->parts_)
        if (p.live->behaviour_) ++inTree;
    if (inTree != madeHere) return nullptr;
    kept->byAddress_.reserve(kept->nodes_.size());
    for (const NodeState& s : kept->nodes_) kept->byAddress_.push_back(s.node);
    std::sort(kept->byAddress_.begin(), kept->byAddress_.end());
    return kept;
}

// Its objects go with it (or will never be reset): references to them no longer follow.
KeptScene::~KeptScene() {
    for (const auto& token : builtTokens_) token->kept = false;
}

void KeptScene::keepToken(const Object& object) {
    if (!object.token_) return;
    object.token_->kept = true;
    builtTokens_.push_back(object.token_);
}

bool KeptScene::record(Node& node) {
    if (node.ownsScheduledWork) return false;
    keepToken(node);
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back({&node, node.parent(), node.position, node.scale, node.size, node.rotation, node.active_,
                      static_cast<std::uint32_t>(children_.size()), static_cast<std::uint32_t>(node.children_.size()),
                      static_cast<std::uint32_t>(parts_.size()), static_cast<std::uint32_t>(node.components_.size())});
    for (const auto& c : node.children_) children_.push_back(c.get());
    childState_.resize(children_.size());
    for (const auto& c : node.components_) {
        auto* animator = dynamic_cast<Animator*>(c.get());
        if (!c->copy_ || c->ownsScheduledWork || (animator && animator->playing())) return false;
        if (animator) animators_.push_back(animator);
        keepToken(*c);
        parts_.push_back({c.get(), c->copy_->make(*c)});
    }
    // By index: the lists grow under the recursion.
    const std::uint32_t first = nodes_[index].firstChild, count = nodes_[index].childCount;
    for (std::uint32_t i = 0; i < count; ++i) {
        childState_[first + i] = static_cast<std::uint32_t>(nodes_.size());
        if (!record(*children_[first + i])) return false;
    }
    return true;
}

bool KeptScene::contains(const Node* node) const {
    return std::binary_search(byAddress_.begin(), byAddress_.end(), node);
}

const KeptScene::NodeState* KeptScene::builtAs(const Node& node, const NodeState& parent, std::size_t at) const {
    // Mostly still in the order built; a child drawn above the rest was moved.
    std::size_t k = parent.firstChild + at;
    if (at >= parent.childCount || children_[k] != &node) {
        const auto built = children_.begin() + parent.firstChild, end = built + parent.childCount;
        const auto found = std::find(built, end, &node);
        if (found == end) return nullptr;
        k = static_cast<std::size_t>(found - children_.begin());
    }
    const NodeState& s = nodes_[childState_[k]];
    return holdsAsBuilt(node, s) ? &s : nullptr;
}

bool KeptScene::holdsAsBuilt(const Node& node, const NodeState& s) const {
    if (s.node != &node || s.childCount != node.children_.size() || s.partCount != node.components_.size()) return false;
    for (std::uint32_t i = 0; i < s.partCount; ++i)
        if (node.components_[i].get() != parts_[s.firstPart + i].live) return false;
    return true;
}

// In the order a teardown goes: a node's behaviours, then its children, then
// its components and the node itself. The walk over the tree as it is (what
// is reachable is alive) also tells whether each node is one built there.
bool KeptScene::putByTree(Engine& engine, Node& node, const NodeState* built, std::size_t& seen) {
    bool same = built != nullptr;
    if (same) ++seen;
    for (const auto& c : node.components_)
        if (Behaviour* b = c->behaviour_) engine.unregisterBehaviour(*b);
    for (std::size_t i = 0; i < node.children_.size(); ++i) {
        Node& child = *node.children_[i];
        same = putByTree(engine, child, same ? builtAs(child, *built, i) : nullptr, seen) && same;
    }
    for (const auto& c : node.components_) {
        if (!c->behaviour_) engine.objectDestroyed(*c);
        c->putBy();
    }
    engine.objectDestroyed(node);
    node.putBy();
    return same;
}

bool KeptScene::putBy(Engine& engine, std::unique_ptr<Node> root) {
    for (Animator* a : animators_) a->stop();
    std::size_t seen = 0;
    const bool same = putByTree(engine, *root, holdsAsBuilt(*root, nodes_[0]) ? &nodes_[0] : nullptr, seen);
    root_ = std::move(root);
    return same && seen == nodes_.size();
}

std::unique_ptr<Node> KeptScene::reset() {
    for (const NodeState& s : nodes_) {
        Node& n = *s.node;
        n.position = s.position;
        n.scale = s.scale;
        n.size = s.size;
        n.rotation = s.rotation;
        n.active_ = s.active;
        n.ownsScheduledWork = false;
        // Back in the order built (a node drawn above its siblings moved to the end).
        auto& kids = n.children_;
        for (std::uint32_t i = 0; i < s.childCount; ++i) {
            Node* want = children_[s.firstChild + i];
            if (kids[i].get() == want) continue;
            const auto at = std::find_if(kids.begin() + i, kids.end(), [want](const auto& k) { return k.get() == want; });
            std::swap(kids[i], *at);
        }
    }
    // Parents come first: each node's liveness from its parent's.
    for (const NodeState& s : nodes_) s.node->live_ = s.active && (!s.parent || s.parent->live_);
    {
        const FollowingRevival following;
        for (const Part& p : parts_) {
            p.live->copy_->assign(*p.live, *p.asBuilt);
            p.live->ownsScheduledWork = false;
        }
    }
    return std::move(root_);
}

}  // namespace kestrova
