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

// Lets go of the pages of code that lie wholly between `begin` and `end`, for code that has run and
// will not run again (what only a start does, where the link placed it side by side): they stay
// mapped for the life of the process otherwise. A page run again is only read again from the file
// (a debugger's breakpoint set in it goes with it). Nothing is let go unless the range lies in the
// read-only code of one loaded object. Returns the bytes let go.
std::size_t giveBackCode(const void* begin, const void* end);

}  // namespace kestrune
