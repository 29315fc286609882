// BlockPool: fixed-size blocks carved from growing slabs, and the allocator that gives each component
// class its own pool, so the every-frame walk reads one class's components from neighbouring memory.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace engine {

// Blocks of one size and alignment. A freed block is reused by the next allocation; slabs stay
// until the pool goes, so a pool must outlive every block it gave out (see pool_for).
class BlockPool {
public:
    BlockPool(size_t size, size_t align);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* allocate();
    void deallocate(void* p);

    // Blocks handed out and not yet returned.
    size_t in_use() const;
    size_t slab_count() const;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    mutable std::mutex mutex_;
    size_t size_ = 0;
    size_t align_ = 0;
    FreeBlock* free_ = nullptr;
    char* next_ = nullptr; // the unused tail of the newest slab
    char* end_ = nullptr;
    size_t next_slab_blocks_;
    size_t in_use_ = 0;
    std::vector<void*> slabs_;
};

// Address and leak sanitisers must see each component's memory come and go on its own.
#if defined(__SANITIZE_ADDRESS__)
#define BB_POOLED_COMPONENTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BB_POOLED_COMPONENTS 0
#endif
#endif
#ifndef BB_POOLED_COMPONENTS
#define BB_POOLED_COMPONENTS 1
#endif

// One pool per allocated type (the shared control block with the component inside it). Never
// destroyed: a component may be let go by a static that is torn down after this function's own.
template <class T> BlockPool& pool_for() {
    static BlockPool* pool = new BlockPool(sizeof(T), alignof(T));
    return *pool;
}

// For std::allocate_shared: single objects come from the type's pool, anything else from the heap.
template <class T> struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U> PoolAllocator(const PoolAllocator<U>&) {}

    T* allocate(size_t n) {
        if (BB_POOLED_COMPONENTS && n == 1) {
            return static_cast<T*>(pool_for<T>().allocate());
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) {
        if (BB_POOLED_COMPONENTS && n == 1) {
            pool_for<T>().deallocate(p);
        } else {
            std::allocator<T>().deallocate(p, n);
        }
    }
    template <class U> bool operator==(const PoolAllocator<U>&) const { return true; }
};

// The pool for list storage of `bytes` (rounded up to a power of two from 16), or nullptr for sizes
// and alignments the pools do not serve (and with pooling off).
BlockPool* list_pool(size_t bytes, size_t align);

// For the lists inside scene objects (components, children): their storage comes from pools by size,
// so objects made and removed through a level reuse it instead of asking the heap each time.
template <class T> struct ListAllocator {
    using value_type = T;
    ListAllocator() = default;
    template <class U> ListAllocator(const ListAllocator<U>&) {}

    T* allocate(size_t n) {
        if (BlockPool* pool = list_pool(n * sizeof(T), alignof(T))) {
            return static_cast<T*>(pool->allocate());
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) {
        if (BlockPool* pool = list_pool(n * sizeof(T), alignof(T))) {
            pool->deallocate(p);
        } else {
            std::allocator<T>().deallocate(p, n);
        }
    }
    template <class U> bool operator==(const ListAllocator<U>&) const { return true; }
};

template <class T> using PooledVector = std::vector<T, ListAllocator<T>>;

} // namespace engine
