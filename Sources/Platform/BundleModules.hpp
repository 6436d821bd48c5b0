#pragma once

#include <functional>
#include <string>

namespace kestrune {

// The modules of the current platform's main bundle (Bundle::plugInPath): each is mapped when a
// task first needs it, so that a session that never needs it never loads it nor the libraries
// under it, and stays mapped. Any thread.
struct BundleModules {
    // The function `symbol` of the module `name`; null when the module cannot be loaded or lacks
    // it. A module that failed is not tried again: `failed` hears why (the loader's words) the
    // first time only.
    static void* entry(const std::string& name, const char* symbol,
                       const std::function<void(const std::string& why)>& failed);
};

}  // namespace kestrune
