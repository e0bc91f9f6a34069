/*
 * Keeps timed callbacks in reusable slots and orders them with a heap of small entries, each
 * naming a slot and its generation. Cancelling frees the slot at once but leaves its entry in the
 * heap, where the generation no longer matches. Such stale entries are thrown out when they reach
 * the top, or all together in rebase and clear.
 */
#include "platform/Timers.h"

#include <algorithm>
#include <limits>

namespace kestrova {

// Inline: both run once for every timer that fires.
inline void TimerQueue::release(std::uint32_t index) {
    Slot& s = slots_[index];
    s.live = false;
    s.fn = nullptr;
    s.owner = nullptr;
    // Handles and heap entries made for the slot's last use stop matching here. Zero is skipped on
    // wrap-around because a handle of generation 0 counts as empty.
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(index);
    --live_;
}

inline void TimerQueue::pop() {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    heap_.pop_back();
}

TimerHandle TimerQueue::schedule(double due, const Object* owner, std::function<void()>&& fn) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.due = due;
    s.seq = nextSeq_++;
    s.owner = owner;
    s.fn.swap(fn);  // a free slot's is empty: no new function is made
    s.live = true;
    ++live_;
    // The entry has its own copy of due and seq, so the heap keeps its order even after the slot
    // is reused.
    heap_.push_back({due, s.seq, index, s.generation});
    std::push_heap(heap_.begin(), heap_.end(), later);
    return {index, s.generation};
}

bool TimerQueue::pending(TimerHandle h) const {
    return h.generation != 0 && h.slot < slots_.size() && slots_[h.slot].live &&
           slots_[h.slot].generation == h.generation;
}

void TimerQueue::cancel(TimerHandle& h) {
    if (pending(h)) release(h.slot);
    h = {};
}

void TimerQueue::cancelOwnedBy(const Object* owner) {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].live && slots_[i].owner == owner) release(i);
}

void TimerQueue::clear() {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].live) release(i);
    heap_.clear();
}

void TimerQueue::rebase(double origin) {
    std::erase_if(heap_, [this](const Entry& e) {
        const Slot& s = slots_[e.slot];
        return !s.live || s.generation != e.generation;
    });
    for (Entry& e : heap_) slots_[e.slot].due = e.due -= origin;
    // Erasing from the middle breaks the heap's order, so it is built anew.
    std::make_heap(heap_.begin(), heap_.end(), later);
}

void TimerQueue::dropStaleTop() {
    while (!heap_.empty() && !current(heap_.front())) pop();
}

void TimerQueue::fireDueFrom(double now) {
    // Timers that callbacks add are numbered from here on. Meeting one at the top ends the call,
    // so a callback that reschedules itself with no delay cannot loop here.
    const std::uint64_t limit = nextSeq_;
    while (!heap_.empty()) {
        const Entry top = heap_.front();
        if (!current(top)) {  // cancelled: its entry only goes now
            pop();
            continue;
        }
        if (top.due > now || top.seq >= limit) return;
        pop();
        // Moved out: the callback may schedule, which can move the slots.
        std::function<void()> fn = std::move(slots_[top.slot].fn);
        // Released before the call: inside the callback its own handle is no longer pending, and a
        // new timer can take the slot.
        release(top.slot);
        fn();
    }
}

double TimerQueue::nextDueAfterStale() {
    dropStaleTop();
    return heap_.empty() ? std::numeric_limits<double>::infinity() : heap_.front().due;
}

}  // namespace kestrova
