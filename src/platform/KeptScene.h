#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Node.h"

namespace kestrova {

class Animator;

// A built scene kept for its next load, in headless runs of many matches:
// instead of being torn down and built again, it is put by the way a
// teardown leaves it (each behaviour destroyed, its timers, tweens and
// animations stopped, every reference to its objects reading as absent),
// and at its next load every node and component is given back its state as
// built, so the engine can run the lifecycle of a fresh build on it. A scene
// whose tree changed (a node or component added, moved or destroyed) is not
// kept.
class KeptScene {
public:
    // A record of the scene under `root` as its builder left it, before any
    // awake; `built` are the behaviours the build made, in the order made.
    // Null when some part cannot be kept: a part of a type that cannot be
    // copied, a running animation, a timer or tween already set, or a
    // behaviour made outside the scene.
    static std::unique_ptr<KeptScene> capture(Node& root, std::span<Behaviour* const> built, std::string name,
                                              std::string variant);
    ~KeptScene();

    const std::string& name() const { return name_; }
    // What the build read besides the scene's name (see Engine::registerScene).
    const std::string& variant() const { return variant_; }
    // Whether `node` was built with the scene.
    bool contains(const Node* node) const;
    // Takes the scene's root and does to it what a teardown does, keeping the
    // objects; true when the tree is still the one built (the same nodes under
    // the same parents with the same components, states and sibling order
    // aside). A tree that changed cannot be reset: it only waits to be freed.
    bool putBy(Engine& engine, std::unique_ptr<Node> root);
    // Every node and component back to its state as built; hands the root
    // back. The behaviours are left unregistered, not yet awoken.
    std::unique_ptr<Node> reset();
    // The behaviours built, in the order made.
    const std::vector<Behaviour*>& behaviours() const { return behaviours_; }

private:
    struct NodeState {
        Node* node;
        Node* parent;
        Vec2 position, scale, size;
        float rotation;
        bool active;
        std::uint32_t firstChild, childCount;  // in children_
        std::uint32_t firstPart, partCount;    // in parts_
    };
    struct Part {
        Component* live;
        std::unique_ptr<Component> asBuilt;
    };
    KeptScene() = default;
    bool record(Node& node);
    void keepToken(const Object& object);
    // The state as built of the node that is child `at` of a node built as
    // `parent` (null: not built so).
    const NodeState* builtAs(const Node& node, const NodeState& parent, std::size_t at) const;
    // The node is the one recorded in `s`, with as many children and the same components.
    bool holdsAsBuilt(const Node& node, const NodeState& s) const;
    bool putByTree(Engine& engine, Node& node, const NodeState* built, std::size_t& seen);

    std::string name_, variant_;
    std::vector<NodeState> nodes_;  // depth first, parents before children
    std::vector<Node*> children_;   // each node's children in their order as built
    std::vector<std::uint32_t> childState_;  // each of children_'s index in nodes_
    std::vector<Part> parts_;
    std::vector<Behaviour*> behaviours_;
    std::vector<Animator*> animators_;
    // The tokens the scene's objects had as built, which the copies' references hold.
    std::vector<std::shared_ptr<LifeToken>> builtTokens_;
    // The nodes in order of address, for contains().
    std::vector<const Node*> byAddress_;
    std::unique_ptr<Node> root_;  // while put by
};

}  // namespace kestrova
