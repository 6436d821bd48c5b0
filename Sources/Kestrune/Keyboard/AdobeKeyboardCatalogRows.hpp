#pragma once

#include <array>
#include <cstdint>

namespace kestrune {

// One documented Lightroom command as written in the catalog's data table.
struct AdobeKeyboardCatalogRow {
    const char* id;
    const char* title;
    std::uint8_t category;    // index into kAdobeKeyboardCatalogCategories
    std::uint64_t modifiers;  // device-independent modifier bits of the documented key
    const char* keyName;      // the documented key's name; null when the command has no key
    const char* modules;      // module keys joined by ","; empty for every module
    const char* requiredTool;       // null when any tool
    const char* unavailableReason;  // null when a key can carry the command out
};

extern const std::array<const char*, 16> kAdobeKeyboardCatalogCategories;
extern const std::array<AdobeKeyboardCatalogRow, 388> kAdobeKeyboardCatalogRows;

}  // namespace kestrune
