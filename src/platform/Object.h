#pragma once
#include <cstddef>
#include <memory>
#include <utility>

#include "platform/Pool.h"

namespace kestrova {

class KeptScene;
class Object;

// Shared liveness flag: a Ref keeps the flag alive and reads "absent" once
// the object it points at has been destroyed.
struct LifeToken {
    bool alive = true;
    // The token of an object of a scene kept for reuse, as it was built: the
    // object lives on as long as that scene is kept (see tRefsFollowRevival).
    bool kept = false;
    const Object* object = nullptr;
};

// Set only while a kept scene is reset from its copy as built: a reference
// copied then from that copy takes its object's liveness as it is now.
inline thread_local bool tRefsFollowRevival = false;

class Object {
public:
    Object() = default;
    virtual ~Object() {
        if (token_) token_->alive = false;
    }

    // Nodes, components and controllers come from the scene's pool (made
    // with new, destroyed through this base: the size is the object's own).
    static void* operator new(std::size_t size) { return pool::take(size); }
    static void operator delete(void* p, std::size_t size) noexcept { pool::give(p, size); }

    // Made when the first reference is taken: most objects never get one.
    const std::shared_ptr<LifeToken>& lifeToken() const {
        if (!token_)
            token_ = std::allocate_shared<LifeToken>(pool::Allocator<LifeToken>(), LifeToken{true, false, this});
        return token_;
    }

    // Set once a timer or tween has been scheduled for this object, so that
    // destroying objects that never scheduled anything costs nothing.
    mutable bool ownsScheduledWork = false;

    // Every reference taken so far reads as absent, as if the object were
    // destroyed, while it lives on to be reset (a scene kept for reuse).
    void putBy() const {
        if (!token_) return;
        token_->alive = false;
        token_.reset();
    }

protected:
    // A copy is a new object with the same settings (a kept scene's record of
    // its parts as built); assigning one takes its settings and keeps this
    // object's own identity and references.
    Object(const Object&) {}
    Object& operator=(const Object&) { return *this; }

private:
    friend class KeptScene;
    mutable std::shared_ptr<LifeToken> token_;
};

// What an empty reference holds: a token that never lives and that nothing
// owns, so that reading any reference is a single test and copying an empty
// one counts nothing.
inline LifeToken gNoObjectToken{false, false, nullptr};

// Weak reference to a scene object: reads as null after the object is gone,
// the stand-in for an engine object that compares equal to null.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object), token_(object ? object->lifeToken() : none()) {}
    Ref(T& object) : Ref(&object) {}
    Ref(const Ref& other) : ptr_(other.ptr_), token_(tokenOf(other)) {}
    Ref& operator=(const Ref& other) {
        ptr_ = other.ptr_;
        token_ = tokenOf(other);
        return *this;
    }
    // A reference moved from reads as empty.
    Ref(Ref&& other) noexcept : ptr_(other.ptr_), token_(std::exchange(other.token_, none())) {}
    Ref& operator=(Ref&& other) noexcept {
        ptr_ = other.ptr_;
        token_ = std::exchange(other.token_, none());
        return *this;
    }

    T* get() const { return token_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    static std::shared_ptr<LifeToken> none() { return {std::shared_ptr<LifeToken>(), &gNoObjectToken}; }
    // The token a copy of `other` takes: while references follow revival, an
    // object of the kept scene lives on and the copy reads it as it is now.
    static const std::shared_ptr<LifeToken>& tokenOf(const Ref& other) {
        const auto& t = other.token_;
        if (tRefsFollowRevival && !t->alive && t->kept) return t->object->lifeToken();
        return t;
    }

    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> token_ = none();
};

}  // namespace kestrova
