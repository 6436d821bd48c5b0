#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

class TextServices;

// One develop setting the plug-in recorded on the first selected photo: its key, display name and
// value as the plug-in shows it. Mask entries have ids beginning "mask:".
struct RecordedEditEntry {
    std::string id;
    std::string name;
    std::string value;

    bool operator==(const RecordedEditEntry&) const = default;

    bool isMask() const { return id.rfind("mask:", 0) == 0; }

    // The entries of "Kestrune.tracked-list" checked against the state record: the state has at
    // least 9 lines and a decimal count in line 3; the list has at least 2 lines, "v1" and the
    // state's photo identity (line 8); every non-empty line after them is id, name and value joined
    // by TABs, each percent-encoded (a field that does not decode stays as written); the entries
    // number the state's count and no id repeats. None otherwise.
    static std::optional<std::vector<RecordedEditEntry>> parse(std::string_view list, std::string_view state);

    // A percent-encoded field decoded; none when an escape is broken or the result is not UTF-8.
    static std::optional<std::string> percentDecoded(std::string_view field);

    // The title the recorded-edits list shows: a mask's name as it is, the plain title of a known
    // Basic key, otherwise the name without "2012" and with a space before each capital that
    // follows a small letter.
    std::string title() const;
    // The value as shown: "Changed", "Removed", "On", "Off" for the plug-in's four words, a finite
    // number in the user's locale with up to 4 fraction digits, anything else as it came.
    std::string displayValue(const TextServices& text) const;
};

}  // namespace kestrune
