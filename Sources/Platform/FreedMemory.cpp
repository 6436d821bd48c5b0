#include "Platform/FreedMemory.hpp"

#if defined(__GLIBC__)
#include <elf.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace kestrune {

void giveBackFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

#if defined(__GLIBC__)
namespace {

#ifndef DT_RELR
constexpr ElfW(Sxword) DT_RELR = 36;
constexpr ElfW(Sxword) DT_RELRSZ = 35;
#endif

// The relocations of its pointers (DT_RELA, DT_RELR) and of its calls into the libraries
// (DT_JMPREL). The latter are read again at a library function's first call unless the program
// was linked to bind them all at start (DF_BIND_NOW, DF_1_NOW).
struct Tables {
    std::uintptr_t start[3] = {0, 0, 0};
    std::uintptr_t size[3] = {0, 0, 0};
    bool boundAtStart = false;
};

// The executable is the first object dl_iterate_phdr reports. The loader may have turned the
// dynamic section's addresses into absolute ones already; an address below the load bias is still
// relative to it.
int findTables(dl_phdr_info* info, std::size_t, void* data) {
    auto& tables = *static_cast<Tables*>(data);
    for (ElfW(Half) index = 0; index < info->dlpi_phnum; ++index) {
        const ElfW(Phdr)& header = info->dlpi_phdr[index];
        if (header.p_type != PT_DYNAMIC) continue;
        const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + header.p_vaddr);
        for (; entry->d_tag != DT_NULL; ++entry) {
            switch (entry->d_tag) {
            case DT_RELA: tables.start[0] = entry->d_un.d_ptr; break;
            case DT_RELASZ: tables.size[0] = entry->d_un.d_val; break;
            case DT_RELR: tables.start[1] = entry->d_un.d_ptr; break;
            case DT_RELRSZ: tables.size[1] = entry->d_un.d_val; break;
            case DT_JMPREL: tables.start[2] = entry->d_un.d_ptr; break;
            case DT_PLTRELSZ: tables.size[2] = entry->d_un.d_val; break;
            case DT_FLAGS: tables.boundAtStart |= (entry->d_un.d_val & DF_BIND_NOW) != 0; break;
            case DT_FLAGS_1: tables.boundAtStart |= (entry->d_un.d_val & DF_1_NOW) != 0; break;
            default: break;
            }
        }
        for (auto& start : tables.start) {
            if (start != 0 && start < info->dlpi_addr) start += info->dlpi_addr;
        }
        if (!tables.boundAtStart) tables.size[2] = 0;
    }
    return 1;
}

// Whether [begin, end) lies in one loaded segment that holds code and cannot be written: its pages
// are the file's own, so letting go of them loses nothing.
struct CodeRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool inCode = false;
};

int findCode(dl_phdr_info* info, std::size_t, void* data) {
    auto& range = *static_cast<CodeRange*>(data);
    for (ElfW(Half) index = 0; index < info->dlpi_phnum; ++index) {
        const ElfW(Phdr)& header = info->dlpi_phdr[index];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0 || (header.p_flags & PF_W) != 0) continue;
        const std::uintptr_t first = info->dlpi_addr + header.p_vaddr;
        if (range.begin >= first && range.end <= first + header.p_memsz) {
            range.inCode = true;
            return 1;
        }
    }
    return 0;
}

// Lets go of the pages that lie wholly within [begin, end): those at its ends hold other things
// too. Returns the bytes let go.
std::size_t letGoPagesWithin(std::uintptr_t begin, std::uintptr_t end) {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return 0;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = end & ~(page - 1);
    if (last <= first) return 0;
    if (::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0) return 0;
    return last - first;
}

}  // namespace
#endif

std::size_t giveBackCode(const void* begin, const void* end) {
#if defined(__GLIBC__)
    CodeRange range{reinterpret_cast<std::uintptr_t>(begin), reinterpret_cast<std::uintptr_t>(end)};
    if (range.end <= range.begin) return 0;
    ::dl_iterate_phdr(findCode, &range);
    if (!range.inCode) return 0;
    return letGoPagesWithin(range.begin, range.end);
#else
    (void)begin;
    (void)end;
    return 0;
#endif
}

std::size_t giveBackRelocationTables() {
    std::size_t given = 0;
#if defined(__GLIBC__)
    Tables tables;
    ::dl_iterate_phdr(findTables, &tables);
    for (int table = 0; table < 3; ++table) {
        if (tables.start[table] == 0 || tables.size[table] == 0) continue;
        given += letGoPagesWithin(tables.start[table], tables.start[table] + tables.size[table]);
    }
#endif
    return given;
}

}  // namespace kestrune
