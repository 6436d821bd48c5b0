#include "Platform/FreedMemory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kestrune {

void giveBackFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace kestrune
