#pragma once
// What a piece of work costs the process: the peak resident memory it adds (read from
// the process after handing freed memory back and resetting the peak), the processor
// time it takes (user and system, not wall time) and the number of allocations of at
// least a given size it makes. Allocations are counted by standing in
// front of the C allocator, so include this header in one source file of a test program.
// Sanitizer builds keep their own allocator and memory: there neither is measured.

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstddef>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OB7_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define OB7_SANITIZED_BUILD 1
#endif
#endif

namespace resource_probe {

inline std::atomic<std::size_t> countFrom{0};  // 0: not counting
inline std::atomic<long> counted{0};

inline void Note(std::size_t size) {
    const std::size_t from = countFrom.load(std::memory_order_relaxed);
    if (from && size >= from) counted.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace resource_probe

#ifndef OB7_SANITIZED_BUILD
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);

void* malloc(std::size_t size) {
    resource_probe::Note(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    resource_probe::Note(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    resource_probe::Note(size);
    return __libc_realloc(block, size);
}
}
#endif

class ResourceProbe {
public:
    static constexpr bool kMeasures =
#ifdef OB7_SANITIZED_BUILD
        false;
#else
        true;
#endif

    // Starts measuring; allocations of `largeBytes` or more are counted.
    explicit ResourceProbe(std::size_t largeBytes) {
        ::malloc_trim(0);
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);  // the peak becomes the present size
            std::fclose(f);
        }
        startKib_ = PeakKib();
        startCpu_ = CpuSeconds();
        resource_probe::counted = 0;
        resource_probe::countFrom = largeBytes;
    }
    ~ResourceProbe() { resource_probe::countFrom = 0; }
    ResourceProbe(const ResourceProbe&) = delete;
    ResourceProbe& operator=(const ResourceProbe&) = delete;

    long LargeAllocations() const { return resource_probe::counted; }
    long PeakBytesAdded() const { return (PeakKib() - startKib_) * 1024; }
    double CpuSecondsUsed() const { return CpuSeconds() - startCpu_; }

private:
    static long PeakKib() {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }
    static double CpuSeconds() {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    long startKib_ = 0;
    double startCpu_ = 0;
};
