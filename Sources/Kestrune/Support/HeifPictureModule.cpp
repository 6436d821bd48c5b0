#include "Kestrune/Support/HeifPictureModule.hpp"

#include "Platform/Logger.hpp"
#include "Platform/Platform.hpp"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

namespace kestrune {

std::filesystem::path HeifPictureModule::modulePath(const std::filesystem::path& bundle) {
    return bundle / "Contents" / "PlugIns" / "KestruneHeif.so";
}

QImage HeifPictureModule::read(const std::filesystem::path& path) {
    // Each module path is loaded once and stays mapped; one that failed is not tried again.
    static std::mutex lock;
    static std::map<std::filesystem::path, Entry> entries;
    const auto module = modulePath(Platform::current().mainBundle.bundlePath());
    Entry entry = nullptr;
    {
        std::lock_guard guard(lock);
        auto found = entries.find(module);
        if (found == entries.end()) {
            void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle) entry = reinterpret_cast<Entry>(::dlsym(handle, kEntryPoint));
            if (!entry) {
                const char* words = ::dlerror();
                const std::string reason = words ? std::string(words) : module.string();
                Logger("com.kestrune.app", "Support").error("HEIF pictures cannot be read: %{public}s", {reason});
            }
            found = entries.emplace(module, entry).first;
        }
        entry = found->second;
    }
    QImage picture;
    if (!entry || !entry(path.c_str(), &picture)) return {};
    return picture;
}

}  // namespace kestrune
