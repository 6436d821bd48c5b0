#pragma once

#include <cstddef>

namespace kestrune {

// Gives the memory the allocator keeps free back to the system, for after a large part of what the
// process made is gone (a closed window with everything it drew): the allocator keeps freed memory
// for later use, so without this the process stays as large as it was at its largest.
void giveBackFreedMemory();

// Lets go of the pages of the executable's relocation tables, which the dynamic loader reads once,
// before main, to fix up the executable's pointers: nothing reads them afterwards, yet they stay
// mapped for the life of the process (some 200 KiB of the application; the relocations of its calls
// into the libraries too where it binds them all at start). A page read again is only read again
// from the file. Returns the bytes let go (0 where the system has no such tables).
std::size_t giveBackRelocationTables();

}  // namespace kestrune
