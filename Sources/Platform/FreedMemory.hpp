#pragma once

namespace kestrune {

// Gives the memory the allocator keeps free back to the system, for after a large part of what the
// process made is gone (a closed window with everything it drew): the allocator keeps freed memory
// for later use, so without this the process stays as large as it was at its largest.
void giveBackFreedMemory();

}  // namespace kestrune
