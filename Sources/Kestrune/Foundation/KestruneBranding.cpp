/*
 * Loads the application icon from the bundle and registers it with the platform under the shared
 * icon name. icon() reads and checks the file, install() registers the result once, and
 * installedIcon() hands out what install() kept.
 */
#include "Kestrune/Foundation/KestruneBranding.hpp"

#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"

namespace kestrune::KestruneBranding {
namespace {

// Icon files are read with a 16 MiB limit, and a read that yields nothing gives a null icon.
constexpr std::uintmax_t kMaximumIconSize = 16u * 1024u * 1024u;

struct InstalledIcon {
    std::shared_ptr<NamedImage> image;
};

InstalledIcon& installed() {
    static SharedInstance<InstalledIcon> slot;
    return slot.get([] { return std::make_shared<InstalledIcon>(); });
}

}  // namespace

std::shared_ptr<NamedImage> icon(const Bundle& bundle) {
    auto path = bundle.resource("KestruneAppIcon", "icns");
    if (!path) return nullptr;
    auto bytes = Files::readRegularFile(*path, kMaximumIconSize);
    // An icon file starts with its "icns" type and its own length.
    if (!bytes || bytes->size() < 8 || bytes->compare(0, 4, "icns") != 0) return nullptr;
    auto image = std::make_shared<NamedImage>();
    image->sourcePath = path->string();
    image->bytes = std::move(*bytes);
    return image;
}

void install(const Bundle& bundle) {
    auto& slot = installed();
    if (slot.image) return;
    auto loaded = icon(bundle);
    if (!loaded) return;
    auto& application = Platform::current().application;
    // An image already registered under the name is taken off first, so the name is free for the
    // new one.
    if (application.imageNamed(kApplicationIconName)) application.setImageName(kApplicationIconName, nullptr);
    application.setImageName(kApplicationIconName, loaded);
    // Filled last: a set image is what makes later calls return early, so a failed load leaves it
    // null and can be repeated.
    slot.image = loaded;
}

std::shared_ptr<NamedImage> installedIcon() { return installed().image; }

}  // namespace kestrune::KestruneBranding
