#pragma once

#include "Kestrune/Foundation/RecordedShortcut.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kestrune {

class KeyLayout;

// Which character each physical key types on the user's keyboard layout: names keys by their
// Latin character, moves keys documented for the US layout to the keys that type the same
// character on the current layout, and words the recorder's notice for layouts that type no ASCII.
//
// Process-wide tables under one lock. Any thread may read them; only the main thread builds them
// (from the current ASCII-capable layout), and a change of the selected input source empties them.
class KeyboardLayoutInfo {
public:
    // The keyboard input source in use.
    struct Source {
        std::string sourceID;
        std::string localizedName;  // the identifier when the source has no localized name
        bool isASCIICapable = true;
    };
    // Key code (0...127) to the one upper-case ASCII character the key types without modifiers.
    using KeyTable = std::map<std::uint16_t, std::string>;
    // US key code (0...63) to the key code (0...63) that types the same character on the current
    // layout; only keys whose code differs.
    using LocalizationMap = std::map<std::uint16_t, std::uint16_t>;

    static constexpr const char* kUSLayoutID = "com.apple.keylayout.US";

    // Builds the table of the current ASCII-capable layout unless it already holds that layout. Main thread.
    static void prepare();
    // The character the key types in the current ASCII-capable layout, or none. Any thread.
    static std::optional<std::string> latinName(std::uint16_t keyCode);
    // `shortcut` with its key code moved to the key that types the same character on the current
    // layout; modifiers and name unchanged. Any thread.
    static RecordedShortcut localized(const RecordedShortcut& shortcut);
    // The localization map, computed on first demand after each build. Off the main thread, while
    // no table is built, it is empty. Any thread.
    static LocalizationMap localizationMap();
    // The keyboard input source in use; none when there is none or it has no identifier. Main thread.
    static std::optional<Source> current();
    // Forgets the table, its layout identifier and the localization map. Any thread.
    static void invalidate();
    // The recorder's notice for a layout that is not ASCII-capable, or none. Main thread.
    static std::optional<std::string> recordingNotice();

    // Forgets every table (the US one included) and the layout-change observer, as when the
    // platform they were read from goes away. Tables follow the installed platform by themselves;
    // tests that change layouts call this between platforms.
    static void reset();

    // The key table of a layout's key-layout data for a keyboard type.
    static KeyTable characters(const KeyLayout& layout, std::uint32_t keyboardType);
    // US key code to current key code for the keys whose character sits elsewhere (keys 0...63).
    static LocalizationMap localizedCodes(const KeyTable& current, const KeyTable& us);
};

}  // namespace kestrune
