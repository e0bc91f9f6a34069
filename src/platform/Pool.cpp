#include "platform/Pool.h"

#include <algorithm>
#include <atomic>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KESTROVA_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVA_POOL_OFF 1
#endif
#endif

namespace kestrova::pool {

#ifdef KESTROVA_POOL_OFF
// Under the address sanitizer every block is the heap's own, so a use after free is still caught.
void* take(std::size_t bytes) { return ::operator new(bytes); }
void give(void* block, std::size_t) noexcept { ::operator delete(block); }
#else
namespace {

// Sizes rounded up to 16 bytes (the heap's own alignment), up to 2 KiB (the
// largest controllers).
constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 2048;
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kSlabBytes = 8192;
constexpr std::size_t kLeastPerSlab = 8;

struct FreeBlock {
    FreeBlock* next;
};

// A run of blocks of one size; its header takes one grain, so blocks keep the heap's alignment.
struct Slab {
    Slab* next;
};
static_assert(sizeof(Slab) <= kGrain);

// Free lists of the thread (plain pointers: nothing to do at thread exit).
thread_local FreeBlock* tFree[kClasses];
// Every slab ever made, kept to the end: a block freed on another thread
// joins that thread's lists, so no slab can be said to be empty.
std::atomic<Slab*> gSlabs{nullptr};

std::size_t classOf(std::size_t bytes) { return (std::max<std::size_t>(bytes, 1) + kGrain - 1) / kGrain - 1; }

// Out of line, so taking a block from a list stays a few instructions.
[[gnu::noinline]] FreeBlock* refill(std::size_t cls) {
    const std::size_t size = (cls + 1) * kGrain;
    const std::size_t count = std::max(kLeastPerSlab, (kSlabBytes - kGrain) / size);
    char* raw = static_cast<char*>(::operator new(kGrain + count * size));
    auto* slab = reinterpret_cast<Slab*>(raw);
    slab->next = gSlabs.load(std::memory_order_relaxed);
    while (!gSlabs.compare_exchange_weak(slab->next, slab, std::memory_order_release, std::memory_order_relaxed)) {
    }
    char* first = raw + kGrain;
    for (std::size_t i = 0; i + 1 < count; ++i)
        reinterpret_cast<FreeBlock*>(first + i * size)->next = reinterpret_cast<FreeBlock*>(first + (i + 1) * size);
    reinterpret_cast<FreeBlock*>(first + (count - 1) * size)->next = nullptr;
    return reinterpret_cast<FreeBlock*>(first);
}

}  // namespace

void* take(std::size_t bytes) {
    if (bytes > kLargest) return ::operator new(bytes);
    FreeBlock*& head = tFree[classOf(bytes)];
    if (!head) head = refill(classOf(bytes));
    FreeBlock* block = head;
    head = block->next;
    return block;
}

void give(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes > kLargest) {
        ::operator delete(block);
        return;
    }
    FreeBlock*& head = tFree[classOf(bytes)];
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = head;
    head = freed;
}
#endif

}  // namespace kestrova::pool
