#pragma once

// An allocator for the large arrays the frames read at random (the coloured
// strips, the samples' geometry): aligned to 2 MiB and marked for huge pages,
// so that a fetch across texel rows does not also miss the TLB.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace veltrin::video {

template <class T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) {}

    static constexpr std::size_t kHuge = std::size_t{2} << 20;

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHuge) {
            if (void* p = std::malloc(bytes ? bytes : 1)) return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        const std::size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
        void* p = std::aligned_alloc(kHuge, rounded);
        if (!p) throw std::bad_alloc();
        // Only advice: without transparent huge pages the memory is as malloc's.
        ::madvise(p, rounded, MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const { return true; }
};

}  // namespace veltrin::video
