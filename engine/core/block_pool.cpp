// BlockPool: slabs grow geometrically, so a scene of a few objects costs little and one of tens of
// thousands needs only a few dozen slabs.
#include "engine/core/block_pool.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace engine {

namespace {

constexpr size_t kFirstSlabBlocks = 16;
constexpr size_t kMaxSlabBlocks = 4096;

} // namespace

BlockPool::BlockPool(size_t size, size_t align)
    : align_(std::max(align, alignof(FreeBlock))), next_slab_blocks_(kFirstSlabBlocks) {
    size_ = (std::max(size, sizeof(FreeBlock)) + align_ - 1) / align_ * align_;
}

BlockPool::~BlockPool() {
    for (void* s : slabs_) {
        ::operator delete(s, std::align_val_t(align_));
    }
}

void* BlockPool::allocate() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++in_use_;
    if (free_) {
        FreeBlock* b = free_;
        free_ = b->next;
        return b;
    }
    if (next_ == end_) {
        const size_t bytes = size_ * next_slab_blocks_;
        next_ = static_cast<char*>(::operator new(bytes, std::align_val_t(align_)));
        end_ = next_ + bytes;
        slabs_.push_back(next_);
        next_slab_blocks_ = std::min(next_slab_blocks_ * 2, kMaxSlabBlocks);
    }
    void* p = next_;
    next_ += size_;
    return p;
}

void BlockPool::deallocate(void* p) {
    std::lock_guard<std::mutex> lock(mutex_);
    --in_use_;
    auto* b = static_cast<FreeBlock*>(p);
    b->next = free_;
    free_ = b;
}

size_t BlockPool::in_use() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return in_use_;
}

size_t BlockPool::slab_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slabs_.size();
}

BlockPool* list_pool(size_t bytes, size_t align) {
    constexpr size_t kSmallest = 16;
    constexpr size_t kLargest = 4096;
    constexpr size_t kClasses = 9; // 16, 32, ..., 4096
    if (!BB_POOLED_COMPONENTS || bytes > kLargest || align > alignof(std::max_align_t)) {
        return nullptr;
    }
    // Never destroyed, like the component pools: a list may be let go by a static torn down later.
    static BlockPool** pools = [] {
        auto** p = new BlockPool*[kClasses];
        for (size_t i = 0; i < kClasses; ++i) {
            p[i] = new BlockPool(kSmallest << i, alignof(std::max_align_t));
        }
        return p;
    }();
    const size_t rounded = std::bit_ceil(std::max(bytes, kSmallest));
    return pools[static_cast<size_t>(std::countr_zero(rounded)) - 4];
}

} // namespace engine
