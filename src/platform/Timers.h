#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace kestrova {

class Object;

struct TimerHandle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;  // 0 never names a live timer
    explicit operator bool() const { return generation != 0; }
};

// Timed callbacks on the virtual clock, fired in order of due time, then of
// scheduling. Slots are reused so a running match schedules without allocating.
class TimerQueue {
public:
    TimerHandle schedule(double due, const Object* owner, std::function<void()> fn);
    void cancel(TimerHandle& handle);
    bool pending(TimerHandle handle) const;
    void cancelOwnedBy(const Object* owner);
    void clear();
    // Counts the live timers' due times from `origin` on (a clock that starts again at 0).
    void rebase(double origin);

    // Fires every timer due at or before `now` that was scheduled before this call.
    void fireDue(double now);
    // Due time of the earliest live timer, or infinity.
    double nextDue();
    std::size_t size() const { return live_; }

private:
    struct Slot {
        double due = 0;
        std::uint64_t seq = 0;
        const Object* owner = nullptr;
        std::function<void()> fn;
        std::uint32_t generation = 1;
        bool live = false;
    };
    struct Entry {
        double due;
        std::uint64_t seq;
        std::uint32_t slot;
        std::uint32_t generation;
    };
    static bool later(const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
    void release(std::uint32_t slot);
    void dropStaleTop();

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<Entry> heap_;
    std::uint64_t nextSeq_ = 0;
    std::size_t live_ = 0;
};

}  // namespace kestrova
