// The heap blocks asked for while a watch is alive (the largest one and their
// sum), for tests that a hostile size in a file is not allocated. Only
// AddressSanitizer's allocator tells us of every allocation; elsewhere
// available() is false.
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header is not on every compiler's path).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

class AllocationWatch {
public:
    AllocationWatch()
    {
        install();
        s_largest = 0;
        s_total = 0;
        s_watching = true;
    }
    ~AllocationWatch() { s_watching = false; }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    static bool available()
    {
#if defined(__SANITIZE_ADDRESS__)
        return true;
#else
        return false;
#endif
    }
    size_t largest() const { return s_largest; }
    size_t total() const { return s_total; }

private:
    static void onMalloc(const volatile void*, size_t size)
    {
        if (s_watching)
            s_total.fetch_add(size, std::memory_order_relaxed);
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
    static inline std::atomic<size_t> s_total{0};
    static inline std::atomic<bool> s_watching{false};
};
