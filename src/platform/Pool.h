#pragma once
#include <cstddef>

namespace kestrova::pool {

// Small blocks for the scene graph: nodes, components and controllers, the
// nodes' child lists, the objects' liveness tokens and their event handlers. A match scene makes
// and drops hundreds of them each time it is built; here they come from free
// lists by size, so building a scene again after one has gone takes nothing
// from the heap. Freed blocks wait for the next scene; larger requests go
// straight to the heap. Blocks may be freed on any thread.
void* take(std::size_t bytes);
void give(void* block, std::size_t bytes) noexcept;

// For standard containers whose room should come from the pool.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { give(p, n * sizeof(T)); }
    template <class U>
    friend bool operator==(const Allocator&, const Allocator<U>&) noexcept {
        return true;
    }
};

}  // namespace kestrova::pool
