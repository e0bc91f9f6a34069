#pragma once
#include <cstddef>
#include <memory>

#include "platform/Pool.h"

namespace kestrova {

// Shared liveness flag: a Ref keeps the flag alive and reads "absent" once
// the object it points at has been destroyed.
struct LifeToken {
    bool alive = true;
};

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() {
        if (token_) token_->alive = false;
    }

    // Nodes, components and controllers come from the scene's pool (made
    // with new, destroyed through this base: the size is the object's own).
    static void* operator new(std::size_t size) { return pool::take(size); }
    static void operator delete(void* p, std::size_t size) noexcept { pool::give(p, size); }

    // Made when the first reference is taken: most objects never get one.
    const std::shared_ptr<LifeToken>& lifeToken() const {
        if (!token_) token_ = std::allocate_shared<LifeToken>(pool::Allocator<LifeToken>());
        return token_;
    }

    // Set once a timer or tween has been scheduled for this object, so that
    // destroying objects that never scheduled anything costs nothing.
    mutable bool ownsScheduledWork = false;

private:
    mutable std::shared_ptr<LifeToken> token_;
};

// Weak reference to a scene object: reads as null after the object is gone,
// the stand-in for an engine object that compares equal to null.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object), token_(object ? object->lifeToken() : nullptr) {}
    Ref(T& object) : Ref(&object) {}

    T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> token_;
};

}  // namespace kestrova
