#pragma once

#include "Platform/ApplicationHost.hpp"
#include "Platform/Bundle.hpp"

#include <memory>

namespace kestrune {

// The application icon from the bundle resource "KestruneAppIcon.icns".
namespace KestruneBranding {

// The icon read from the bundle, or null when the resource is missing or not an icon file.
std::shared_ptr<NamedImage> icon(const Bundle& bundle);
// Installs the icon under the application-icon image name once; a failed install is tried
// again by the next call.
void install(const Bundle& bundle);
// The installed icon, null until an install succeeded.
std::shared_ptr<NamedImage> installedIcon();

}  // namespace KestruneBranding

}  // namespace kestrune
