#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace gfx::detail {

// An allocator that leaves new elements uninitialised, so that a picture about to be
// overwritten row by row is not zero-filled first.
template<typename T>
struct UninitializedAllocator {
    using value_type = T;

    UninitializedAllocator() = default;
    template<typename U>
    constexpr UninitializedAllocator(UninitializedAllocator<U> const&) noexcept { }

    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }

    template<typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template<typename U>
    friend bool operator==(UninitializedAllocator const&, UninitializedAllocator<U> const&) { return true; }
};

}
