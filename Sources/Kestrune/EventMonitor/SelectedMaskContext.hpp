#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The mask selected in Lightroom, as the plug-in reports it in "Kestrune.tracked-mask-context":
// four lines (time stamp, context number, mask key, mask name), no line break after the last.
// The stamp must lie less than 2 s before now and at most 1 s after it.
struct SelectedMaskContext {
    static constexpr const char* kFileName = "Kestrune.tracked-mask-context";
    static constexpr std::uintmax_t kMaximumFileSize = 64u * 1024u;

    std::string contextNumber;  // a signed decimal integer, kept as written
    std::string maskKey;        // "mask:" and at least one more character
    std::string maskName;       // as Lightroom shows it, untrimmed

    static std::optional<SelectedMaskContext> parse(std::string_view text, double now);
    // Reads the file from the exchange folder (size-checked, valid UTF-8) and parses it.
    static std::optional<SelectedMaskContext> read(const std::string& exchangeFolder, double now);
};

// Four consecutive children that make the selected mask's caption: three static texts and a
// pop-up button.
struct MaskCaptionStructure {
    template <class RoleAt>
    static bool matches(RoleAt&& roleAtOffset) {
        static constexpr const char* roles[] = {"AXStaticText", "AXStaticText", "AXStaticText", "AXPopUpButton"};
        for (int offset = 0; offset < 4; ++offset) {
            std::optional<std::string> role = roleAtOffset(offset);
            if (role != std::optional<std::string>(roles[offset])) return false;
        }
        return true;
    }
};

}  // namespace kestrune
