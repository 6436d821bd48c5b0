#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace kestrune::testing {

// How many bytes this process has read through read(2) and its kin so far ("rchar" of
// /proc/self/io), or -1 where the system does not count them.
inline std::int64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return -1;
}

}  // namespace kestrune::testing
