#pragma once

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrune {

// What a Shift-click on a Develop control or caption copies to the other selected photos: one
// Develop setting id ("Exposure2012") or a whole block ("block:GradingShadows"). Fixed tables,
// built once and read-only afterwards; safe on any thread.
struct DevelopSyncTargets {
    // A caption of a Develop panel or panel section and the block it stands for.
    struct Caption {
        std::string english;
        std::string resource;  // Lightroom's resource key of the caption in other languages
        std::string block;
        // None: a panel header (a button). A setting id: the control after the caption carries it
        // (or maps to it). Empty: known by the panel header above it.
        std::optional<std::string> anchor;
    };

    // The 73 Develop setting ids that are also the Accessibility identifiers of their controls.
    static const std::array<const char*, 73>& parameters();
    // Accessibility identifier → sync target (151 entries).
    static const std::unordered_map<std::string, std::string>& identifiers();
    // The 39 captions in matching order.
    static const std::vector<Caption>& captions();
    // The colour-mixer block named by the first three identifiers of the controls after a caption.
    static std::optional<std::string> mixerBlock(const std::vector<std::string>& followingIDs);
};

}  // namespace kestrune
