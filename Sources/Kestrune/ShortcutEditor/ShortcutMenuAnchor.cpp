#include "Kestrune/ShortcutEditor/ShortcutMenuAnchor.hpp"

#include "Platform/Menus.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

std::optional<Point> ShortcutMenuAnchor::menuLocation(bool trailing, double menuWidth) const {
    auto frame = screenFrame ? screenFrame() : std::nullopt;
    if (!frame) return std::nullopt;
    const double x = trailing ? frame->maxX() - menuWidth : frame->minX();
    return Point{x, frame->minY() - kGap};
}

bool ShortcutMenuAnchor::popUp(std::shared_ptr<Menu> menu, bool trailing, double menuWidth) const {
    auto location = menuLocation(trailing, menuWidth);
    if (!location) return false;
    Platform::current().menus.popUp(std::move(menu), *location, [] {});
    return true;
}

}  // namespace kestrune
