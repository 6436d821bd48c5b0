#pragma once

#include "Platform/Graphics.hpp"

#include <memory>

namespace kestrune {

// The status item's glyph: a slanted capital monogram of the product name in an 18 × 18 template
// image (the menu bar tints it), described as "Kestrune".
struct KestruneStatusIcon {
    static std::shared_ptr<const VectorImage> make();
};

}  // namespace kestrune
