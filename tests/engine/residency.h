#pragma once
// Which pages of a range are resident, for the tests of memory made present ahead of its
// writes. Empty where the system cannot make a range present (nothing to test there).

#include <sys/mman.h>

#include <cstdint>
#include <vector>

namespace ob7 {

inline std::vector<bool> Residency(std::uintptr_t begin, std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t page = 4096;
    void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool can = probe != MAP_FAILED && madvise(probe, page, MADV_POPULATE_WRITE) == 0;
    if (probe != MAP_FAILED) munmap(probe, page);
    if (!can) return {};
    begin &= ~(page - 1);
    std::vector<unsigned char> resident(bytes / page);
    if (mincore(reinterpret_cast<void*>(begin), bytes, resident.data()) != 0) return {};
    std::vector<bool> result;
    for (unsigned char r : resident) result.push_back(r & 1);
    return result;
#else
    (void)begin, (void)bytes;
    return {};
#endif
}

}  // namespace ob7
