// The largest single heap block asked for while a watch is alive, for tests
// that a hostile size in a file is not allocated. Only AddressSanitizer's
// allocator tells us of every allocation; elsewhere available() is false.
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header is not on every compiler's path).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

class LargestAllocation {
public:
    LargestAllocation()
    {
        install();
        s_largest = 0;
        s_watching = true;
    }
    ~LargestAllocation() { s_watching = false; }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    static bool available()
    {
#if defined(__SANITIZE_ADDRESS__)
        return true;
#else
        return false;
#endif
    }
    size_t bytes() const { return s_largest; }

private:
    static void onMalloc(const volatile void*, size_t size)
    {
        size_t largest = s_largest.load(std::memory_order_relaxed);
        while (s_watching && size > largest && !s_largest.compare_exchange_weak(largest, size)) {
        }
    }
    static void onFree(const volatile void*) {}
    static void install()
    {
#if defined(__SANITIZE_ADDRESS__)
        // The allocator keeps a few hooks and cannot drop one: install once.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
        (void)installed;
#endif
    }

    static inline std::atomic<size_t> s_largest{0};
    static inline std::atomic<bool> s_watching{false};
};
