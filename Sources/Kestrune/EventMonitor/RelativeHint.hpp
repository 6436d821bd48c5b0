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

    // The relative panel's fixed width: room for `status` and the widest change texts, at most
    // the larger of `available` − 48 and 80.
    static double panelWidth(const std::string& status, double available);
};

// The plug-in's answer in "Mordane.response": the gesture id, the status and, after "done" or
// "historyDone", the direction a following Command-Z may take.
struct RelativeReply {
    std::string status;
    std::optional<std::string> direction;  // the third line when it is there and not empty

    // The reply when it answers `session`; while a finish, undo or redo is applied, a "ready"
    // left from the arm is no answer.
    static std::optional<RelativeReply> parse(std::string_view text, std::string_view session, bool applying);
};

}  // namespace kestrune
