#pragma once

// Memory for a file's trading days: blocks that double up to 2 MiB, handed
// out in order and freed together, since the days are made once, kept to the end and dropped
// at once. On Linux each block asks for a transparent huge page, which spares
// the kernel 511 of every 512 page faults: for a million days, a fifth of the
// backtest's time went to faulting in 4 KiB pages one at a time.

#include <cstddef>
#include <memory>
#include <vector>

namespace backtest {

class DayArena {
public:
    DayArena() = default;
    ~DayArena();
    DayArena(const DayArena&) = delete;
    DayArena& operator=(const DayArena&) = delete;

    void* Allocate(std::size_t bytes, std::size_t alignment);

private:
    std::vector<void*> blocks_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t block_bytes_ = 0;  // of the current block
};

// An allocator over one shared DayArena; freeing is left to the arena.
template <class T>
struct DayAllocator {
    using value_type = T;

    DayAllocator() : arena(std::make_shared<DayArena>()) {}
    template <class U>
    DayAllocator(const DayAllocator<U>& other) : arena(other.arena) {}  // NOLINT: rebinding is implicit

    T* allocate(std::size_t n) { return static_cast<T*>(arena->Allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T*, std::size_t) {}

    template <class U>
    bool operator==(const DayAllocator<U>& other) const {
        return arena == other.arena;
    }

    std::shared_ptr<DayArena> arena;
};

}  // namespace backtest
