/*
 * Finds a function in a plug-in module with dlopen and dlsym and keeps each outcome, null
 * included, in one process-wide map under one lock, so a module and symbol pair is tried once.
 */
#include "Platform/BundleModules.hpp"

#include "Platform/Platform.hpp"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace kestrune {

void* BundleModules::entry(const std::string& name, const char* symbol,
                           const std::function<void(const std::string& why)>& failed) {
    static std::mutex lock;
    static std::map<std::string, void*> entries;  // by module path and symbol
    const auto module = Platform::current().mainBundle.plugInPath(name);
    std::string why;
    void* entry = nullptr;
    {
        std::lock_guard guard(lock);
        const auto key = module.native() + '\n' + symbol;
        if (auto found = entries.find(key); found != entries.end()) return found->second;
        if (void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) entry = ::dlsym(handle, symbol);
        if (!entry) {
            // The loader's message must be fetched before another dl call on this thread replaces
            // it.
            const char* words = ::dlerror();
            why = words ? std::string(words) : module.string() + " has no " + symbol;
        }
        entries.emplace(key, entry);
    }
    // The lock is already released, so the callback may itself call entry().
    if (!entry && failed) failed(why);
    return entry;
}

}  // namespace kestrune
