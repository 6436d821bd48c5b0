#include "Platform/Platform.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kestrune {
namespace {
std::atomic<Platform*> installed{nullptr};
}

Platform& Platform::current() {
    Platform* platform = installed.load(std::memory_order_acquire);
    if (!platform) {
        std::fputs("kestrune: no platform installed\n", stderr);
        std::abort();
    }
    return *platform;
}

bool Platform::isInstalled() { return installed.load(std::memory_order_acquire) != nullptr; }

void Platform::install(Platform* platform) { installed.store(platform, std::memory_order_release); }

}  // namespace kestrune
