#pragma once

#include <optional>
#include <string>

namespace kestrune {

// Whether Lightroom's catalog window is up, and the title test that finds it.
struct CatalogWindowReadiness {
    bool ready = false;

    // Whether a Lightroom window title names an open catalog: it contains ".lrcat", or a
    // catalog name is followed by a separator (" - ", " – " or " — ") and "Adobe Photoshop
    // Lightroom Classic", at the end or followed by another separator (and a module name).
    static bool isCatalogTitle(const std::optional<std::string>& title);
};

}  // namespace kestrune
