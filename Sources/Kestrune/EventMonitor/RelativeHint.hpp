#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The running change of a relative drag as the plug-in reports it in "Mordane.preview": the
// gesture id, a line the application does not read, the change so far (a point-decimal number)
// and, optionally, the setting's name ("Temperature" and "Tint" are shown without decimals).
struct RelativeHint {
    std::optional<std::string> text;  // the last preview text accepted
    std::optional<double> value;
    int decimals = 2;

    // Takes `preview` when it answers `session`, differs from the last text and carries a finite
    // change; true when it was taken.
    bool update(std::string_view preview, std::string_view session);
};

}  // namespace kestrune
