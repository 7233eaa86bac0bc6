// libob7_prefault.so: the program's relocated data made present in one call, before the
// loader writes it. The loader writes every page of the program's relocated tables (the
// vtables, the tables of strings) at each start; each first write to a page is a fault of
// its own, on a virtual machine 20-40 microseconds, some fifty pages a start. The program
// needs this library first, so the loader relocates it before the program, and the one
// relocation it resolves by calling code (an indirect function) makes the pages present.
// It calls only the C library, which the loader has relocated by then, through entries it
// fills first (no lazy binding: built without a procedure linkage table).
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>

#include <cstdint>

namespace {

void Nothing() {}

}  // namespace

extern "C" {

// The resolver of the indirect function below: runs as the loader relocates this library.
static void (*MakeProgramDataPresent())() {
    const auto* headers = reinterpret_cast<const ElfW(Phdr)*>(getauxval(AT_PHDR));
    const unsigned long count = getauxval(AT_PHNUM);
    std::uintptr_t bias = 0;
    bool found = false;
    for (unsigned long i = 0; headers && i < count; ++i)
        if (headers[i].p_type == PT_PHDR) {
            bias = reinterpret_cast<std::uintptr_t>(headers) - headers[i].p_vaddr;
            found = true;
        }
    // The writable segments as far as the file holds them: the relocated tables and the
    // initialised data. The zero-filled rest is left to fault where it is used.
    constexpr std::uintptr_t kPage = 4096;
    for (unsigned long i = 0; found && i < count; ++i) {
        const ElfW(Phdr)& segment = headers[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W)) continue;
        const std::uintptr_t begin = (bias + segment.p_vaddr) & ~(kPage - 1);
        const std::uintptr_t end = (bias + segment.p_vaddr + segment.p_filesz + kPage - 1) & ~(kPage - 1);
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
    return Nothing;
}

static void ProgramDataPresent() __attribute__((ifunc("MakeProgramDataPresent")));

// The reference that makes the loader call the resolver.
__attribute__((visibility("default"), used)) void (*ob7_program_data_present)() = ProgramDataPresent;

}  // extern "C"
