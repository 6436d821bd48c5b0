#pragma once

#include "Platform/Geometry.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// An opt-in trace of one hover lookup, written as one line to the log (category
// "ParameterHover"). On while the user default "hoverDiagnosticsUntil" (Unix seconds) lies ahead
// of now by at most 300 s. Only roles, known control identifiers, canonical label names, fixed
// words and numbers are written, never a text the user typed: a mask row's label becomes "mask".
// At most one line every 0.25 s. Main thread only.
class ParameterHoverTrace {
public:
    static constexpr const char* kSwitchKey = "hoverDiagnosticsUntil";
    static constexpr double kLongestSwitch = 300.0;
    static constexpr double kLineInterval = 0.25;
    using Step = std::array<std::optional<std::string>, 3>;  // role, identifier, canonical name

    // Whether tracing is on now.
    static bool isOn();
    // A new trace, made the active one, when tracing is on.
    static std::shared_ptr<ParameterHoverTrace> begin();
    // The active trace, if any.
    static std::shared_ptr<ParameterHoverTrace> active();

    void hit(const std::optional<std::string>& role, const std::optional<std::string>& identifier,
             const std::optional<std::string>& canonical);
    static void candidate(const std::string& label);
    static void navigation(const std::vector<Step>& path);
    static void whiteBalanceNeighbor(const std::string& text, const std::optional<std::string>& nextID,
                                     const std::optional<std::string>& nextRole);
    static void rectangles(Point point, const Rect& visible, const Rect& text);
    static void geometry(const char* outcome);
    // Ends the trace and writes its line (unless one was written less than 0.25 s ago).
    void finish();

    // A label as the trace may show it ("mask" for a mask row's).
    static std::string sanitizedLabel(const std::string& label);

    double started = 0;
    std::int32_t status = 0;
    std::string role = "-";
    std::string identifier = "-";
    std::string canonical = "-";
    std::string result = "no-target";
    std::string candidateLabel = "-";
    std::string wbNeighbor = "-";
    std::string navigationPath = "-";
    std::string geometryOutcome = "-";
    std::string rects = "-";
};

}  // namespace kestrune
