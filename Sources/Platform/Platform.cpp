#include "Platform/Platform.hpp"

#include "Platform/SharedInstances.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kestrune {
namespace {
std::atomic<Platform*> installed{nullptr};
std::atomic<std::uint64_t> installations{0};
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

void Platform::install(Platform* platform) {
    // Shared instances were built on the platform being replaced: they end while it is still current.
    SharedInstances::reset();
    installations.fetch_add(1, std::memory_order_acq_rel);
    installed.store(platform, std::memory_order_release);
}

std::uint64_t Platform::installation() { return installations.load(std::memory_order_acquire); }

}  // namespace kestrune
