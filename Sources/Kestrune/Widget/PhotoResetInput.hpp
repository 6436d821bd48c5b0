#pragma once

#include "Platform/AXElement.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/SessionEvent.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Tells the plug-in that the user clicked the Reset button of Lightroom's Develop panel on the
// photo it records, through "Kestrune.tracked-photo-reset-input" (six lines: "v1", the press's
// nonce, generation, photo and time, and "prepare", "commit" or "cancel"). A left mouse-down on a
// confirmed Reset button prepares; the release commits when nothing changed and cancels
// otherwise; a press is forgotten 2 s after it began, or at the next press, key or scroll (with a
// "cancel"). Main thread only, inside the event tap's callback; it never changes an event.
class PhotoResetInput {
public:
    static constexpr double kExpiry = 2.0;
    static constexpr double kStateWindow = 4.0;
    static constexpr const char* kFileName = "Kestrune.tracked-photo-reset-input";

    struct Click {
        std::string nonce;
        std::string generation;
        std::string owner;
        double stamp = 0;  // Unix seconds
        Rect frame;
        // The notice's six lines.
        std::string payload(std::string_view kind) const;
    };

    PhotoResetInput();

    void observe(std::uint32_t type, const SessionEvent& event);
    void write(const Click& click, std::string_view kind) const;
    // The photo identity of a state record that allows a notice, or none.
    static std::optional<std::string> owner(std::string_view state, double now);
    // The frame of Lightroom's Develop Reset button under the point, or none.
    static std::optional<Rect> resetFrame(Point point);
    // Whether the element's title, value or description is the label in Lightroom's language.
    static bool matches(const AXElementRef& element, const std::string& key, const std::string& english);

    std::optional<Click> click;
    std::filesystem::path directory;
};

}  // namespace kestrune
