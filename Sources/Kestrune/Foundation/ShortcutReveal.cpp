/*
 * Gets the shared object from a function-local static holder, passing it the factory that makes
 * one.
 */
#include "Kestrune/Foundation/ShortcutReveal.hpp"

#include "Platform/SharedInstances.hpp"

#include <memory>

namespace kestrune {

ShortcutReveal& ShortcutReveal::shared() {
    static SharedInstance<ShortcutReveal> instance;
    return instance.get([] { return std::make_shared<ShortcutReveal>(); });
}

}  // namespace kestrune
