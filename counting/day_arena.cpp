#include "counting/day_arena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef _WIN32
#include <malloc.h>
#endif

namespace backtest {
namespace {

constexpr std::size_t kFirstBlockBytes = 4096;            // a short file's days fit
constexpr std::size_t kHugeBlockBytes = std::size_t{2} << 20;  // one huge page

// Blocks below a huge page are ordinary memory; from there on, whole huge
// pages aligned to their size, as the kernel needs them to be.
void* NewBlock(std::size_t bytes) {
    const bool huge = bytes >= kHugeBlockBytes;
    if (huge) bytes = (bytes + kHugeBlockBytes - 1) / kHugeBlockBytes * kHugeBlockBytes;
#ifdef _WIN32
    void* block = _aligned_malloc(bytes, huge ? kHugeBlockBytes : alignof(std::max_align_t));
#else
    void* block = huge ? std::aligned_alloc(kHugeBlockBytes, bytes) : std::malloc(bytes);
#endif
    if (block == nullptr) throw std::bad_alloc();
#ifdef __linux__
    if (huge) madvise(block, bytes, MADV_HUGEPAGE);  // a hint: without it, ordinary pages
#endif
    return block;
}

}  // namespace

DayArena::~DayArena() {
    for (void* block : blocks_) {
#ifdef _WIN32
        _aligned_free(block);
#else
        std::free(block);
#endif
    }
}

void* DayArena::Allocate(std::size_t bytes, std::size_t alignment) {
    auto at = reinterpret_cast<std::size_t>(next_);
    at = (at + alignment - 1) / alignment * alignment;
    if (next_ == nullptr || at + bytes > reinterpret_cast<std::size_t>(end_)) {
        // Each block twice the one before, up to a huge page. A request
        // larger than the next block gets one of its own, and the requests
        // after it share blocks again.
        const std::size_t block_bytes =
            block_bytes_ == 0 ? kFirstBlockBytes : std::min(2 * block_bytes_, kHugeBlockBytes);
        blocks_.reserve(blocks_.size() + 1);
        if (bytes > block_bytes) {
            blocks_.push_back(NewBlock(bytes));
            return blocks_.back();
        }
        blocks_.push_back(NewBlock(block_bytes));
        next_ = static_cast<std::byte*>(blocks_.back());
        end_ = next_ + block_bytes;
        block_bytes_ = block_bytes;
        at = reinterpret_cast<std::size_t>(next_);
    }
    next_ = reinterpret_cast<std::byte*>(at + bytes);
    return reinterpret_cast<void*>(at);
}

}  // namespace backtest
