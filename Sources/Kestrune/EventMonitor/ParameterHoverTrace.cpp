/*
 * Collects the details of one hover lookup and writes them as a single log line, while a
 * time-limited switch in the user defaults is on. Starting a trace makes it the shared active one,
 * so the code along the lookup can add its part through static calls without passing the trace
 * around; with none active, those calls change nothing. Finishing clears the active trace and
 * logs, unless the previous line is too recent. Roles and identifiers are checked before they are
 * stored, and "-" stands for those that fail.
 */
#include "Kestrune/EventMonitor/ParameterHoverTrace.hpp"

#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Kestrune/Sync/DevelopSyncTargets.hpp"
#include "Platform/Logger.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/UserDefaults.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

namespace kestrune {
namespace {

// Shared by successive traces: the one now collecting, and the uptime of the last line written.
// Starting at minus infinity lets the first line through at once.
struct TraceState {
    std::shared_ptr<ParameterHoverTrace> active;
    double lastLog = -std::numeric_limits<double>::infinity();
};

TraceState& state() {
    static SharedInstance<TraceState> instance;
    return instance.get([] { return std::make_shared<TraceState>(); });
}

const Logger& logger() {
    static const Logger log("com.kestrune.app", "ParameterHover");
    return log;
}

bool isRole(const std::optional<std::string>& role) { return role && role->rfind("AX", 0) == 0; }

// Accepts only identifiers from the list of sync targets; others are logged as "-".
bool isKnownIdentifier(const std::optional<std::string>& identifier) {
    return identifier && DevelopSyncTargets::identifiers().count(*identifier) > 0;
}

// Looser than the list check: 1 to 96 ASCII letters, digits, underscores or dots. That excludes
// the commas and colons that separate the navigation path's fields.
bool isPlainIdentifier(const std::optional<std::string>& identifier) {
    if (!identifier || identifier->empty() || identifier->size() > 96) return false;
    for (char c : *identifier) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!plain) return false;
    }
    return true;
}

// Writes the corner as an offset from the pointer, then the size. A rectangle at (100, 50) sized
// 80 by 16, with the pointer at (110, 60), gives "-10.0:-10.0:80.0:16.0".
std::string relative(const Rect& rect, Point point) {
    char text[160];
    std::snprintf(text, sizeof text, "%.1f:%.1f:%.1f:%.1f", rect.minX() - point.x, rect.minY() - point.y, rect.width(),
                  rect.height());
    return text;
}

}  // namespace

// The stored number is an end time on the wall clock, not a flag. It must lie ahead, but by no
// more than kLongestSwitch, so a far-off value cannot leave tracing on indefinitely.
bool ParameterHoverTrace::isOn() {
    auto until = UserDefaults::standard().number(kSwitchKey);
    if (!until || !std::isfinite(*until)) return false;
    const double now = Platform::current().clock.now();
    return now < *until && *until - now <= kLongestSwitch;
}

// Returns null when the switch is off. A trace begun while another is active takes its place.
std::shared_ptr<ParameterHoverTrace> ParameterHoverTrace::begin() {
    if (!isOn()) return nullptr;
    auto trace = std::make_shared<ParameterHoverTrace>();
    trace->started = Platform::current().clock.uptime();
    state().active = trace;
    return trace;
}

std::shared_ptr<ParameterHoverTrace> ParameterHoverTrace::active() { return state().active; }

// Labels with either tracked prefix become the plain word "mask", so the rest of their text stays
// out of the log.
std::string ParameterHoverTrace::sanitizedLabel(const std::string& label) {
    if (label.rfind("@tracked:", 0) == 0 || label.rfind("tracked:", 0) == 0) return "mask";
    return label;
}

// Overwrites all three fields on this trace, so a value absent from a later hit does not linger
// from an earlier one.
void ParameterHoverTrace::hit(const std::optional<std::string>& hitRole, const std::optional<std::string>& hitIdentifier,
                              const std::optional<std::string>& hitCanonical) {
    role = isRole(hitRole) ? *hitRole : "-";
    identifier = isKnownIdentifier(hitIdentifier) ? *hitIdentifier : "-";
    canonical = hitCanonical ? *hitCanonical : "-";
}

void ParameterHoverTrace::candidate(const std::string& label) {
    if (auto trace = active()) trace->candidateLabel = sanitizedLabel(label);
}

void ParameterHoverTrace::navigation(const std::vector<Step>& path) {
    auto trace = active();
    if (!trace) return;
    std::string joined;
    // Only the first 18 steps are written, each as three parts joined by colons.
    for (std::size_t i = 0; i < path.size() && i < 18; ++i) {
        if (i > 0) joined += ",";
        joined += (isRole(path[i][0]) ? *path[i][0] : std::string("-")) + ":" +
                  (isPlainIdentifier(path[i][1]) ? *path[i][1] : std::string("-")) + ":" + path[i][2].value_or("-");
    }
    trace->navigationPath = joined.empty() ? "-" : joined;
}

void ParameterHoverTrace::whiteBalanceNeighbor(const std::string& text, const std::optional<std::string>& nextID,
                                               const std::optional<std::string>& nextRole) {
    auto trace = active();
    // Records the neighbour only for text whose canonical label is "WB", so other captions leave
    // the field untouched.
    if (!trace || LightroomLabels::current().canonical(text) != std::optional<std::string>("WB")) return;
    trace->wbNeighbor = (isKnownIdentifier(nextID) ? *nextID : std::string("-")) + "/" +
                        (isRole(nextRole) ? *nextRole : std::string("-"));
}

void ParameterHoverTrace::rectangles(Point point, const Rect& visible, const Rect& text) {
    if (auto trace = active()) trace->rects = "visible=" + relative(visible, point) + "/text=" + relative(text, point);
}

void ParameterHoverTrace::geometry(const char* outcome) {
    if (auto trace = active()) trace->geometryOutcome = outcome;
}

void ParameterHoverTrace::finish() {
    auto& shared = state();
    // A newer trace may have taken over, and finishing an older one must not clear it.
    if (shared.active.get() == this) shared.active.reset();
    const double now = Platform::current().clock.uptime();
    // Within the interval the line is dropped, not postponed. The active trace has already been
    // cleared by then, so a skipped line leaves nothing behind.
    if (now - shared.lastLog < kLineInterval) return;
    shared.lastLog = now;
    logger().info(
        "lookup status=%{public}d role=%{public}s id=%{public}s canonical=%{public}s candidate=%{public}s "
        "result=%{public}s wb-neighbor=%{public}s nav=%{public}s geometry=%{public}s rects=%{public}s ms=%{public}f",
        {static_cast<int>(status), role, identifier, canonical, candidateLabel, sanitizedLabel(result), wbNeighbor,
         navigationPath, geometryOutcome, rects, (now - started) * 1000.0});
}

}  // namespace kestrune
