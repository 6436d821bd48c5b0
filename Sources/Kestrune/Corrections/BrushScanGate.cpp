// The brush control scan: one unit of work of a scrub controller, on its discovery queue. It
// decides whether a brush slider can exist in Lightroom's current tool, reuses what earlier scans
// found while it holds, and otherwise gathers Lightroom's main window and scroll areas and runs the
// slider searches; it hands exactly one result to the main queue.
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"

#include "Kestrune/Observation/KeyboardHostContext.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Uptime.hpp"

#include <cmath>
#include <set>

namespace kestrune {
namespace {

// Seconds counted from the scan's start, not from the walk's, so re-reading the cached snapshot's
// window and checking the stored geometry use up part of what a new walk may take.
constexpr double kGatherBudget = 0.14;
constexpr double kFeatherShortcutBudget = 0.045;
constexpr double kSearchBudget = 0.25;
constexpr double kWindowListBudget = 0.05;
constexpr std::size_t kGeometryWalkLimit = 800;
constexpr std::size_t kChildrenTaken = 160;
constexpr double kMinimumAreaWidth = 100;
constexpr double kMinimumAreaHeight = 40;
constexpr double kGeometryTolerance = 1.5;
constexpr double kMissLogInterval = 2;

bool isProbeArea(const Rect& rect) { return rect.width() > kMinimumAreaWidth && rect.height() > kMinimumAreaHeight; }

std::vector<AXElementRef> windowsOf(const AXElementRef& app, double deadline) {
    auto value = BrushSizeAX{deadline}.value(app, AXAttribute::windows);
    if (!value || !value->elements()) return {};
    return *value->elements();
}

// Renders areas for the miss log as x,y,widthxheight with fractions cut off, so an area at
// (1200.5, 80) sized 320 by 900 becomes "1200,80,320x900".
std::string areasText(const std::vector<Rect>& areas) {
    std::string text;
    for (const Rect& area : areas) {
        if (!text.empty()) text += " ";
        text += std::to_string(static_cast<long long>(area.minX())) + "," + std::to_string(static_cast<long long>(area.minY())) +
                "," + std::to_string(static_cast<long long>(area.width())) + "x" +
                std::to_string(static_cast<long long>(area.height()));
    }
    return text;
}

// Gathers Lightroom's windows and scroll areas; none when no window was found or the walk stopped
// with elements left.
std::optional<BrushScanGeometry> gatherGeometry(const AXElementRef& app, std::int32_t pid, const BrushSizeAX& io) {
    // Only elements whose frame can be read are kept, so a window that fails to give its frame in
    // time cannot become the main one.
    std::vector<std::pair<AXElementRef, Rect>> windows;
    std::vector<Rect> areas;
    const bool complete = BrushSizeControl::walk(
        io, windowsOf(app, io.deadline), kGeometryWalkLimit, kChildrenTaken, [&](const AXElementRef& element, const std::string& role) {
            if (role == AXRole::window) {
                if (auto frame = io.frame(element)) windows.emplace_back(element, *frame);
            } else if (role == AXRole::scrollArea) {
                if (auto frame = io.frame(element); frame && isProbeArea(*frame)) areas.push_back(*frame);
            }
        });
    // A walk cut short by the deadline or the element limit may have missed the largest window or
    // the panel with the slider, so its partial result is discarded rather than cached.
    if (windows.empty() || !complete) return std::nullopt;
    const auto* main = &windows.front();
    for (const auto& window : windows) {
        // The largest window by area counts as the main one; the strict comparison keeps the
        // earlier of two equally large ones.
        if (window.second.width() * window.second.height() > main->second.width() * main->second.height()) main = &window;
    }
    BrushScanGeometry geometry{pid, main->first, main->second, {}};
    for (const Rect& area : areas) {
        // Probing outside the main window is pointless, so each area is clipped to it and measured
        // again: an area 300 wide that overlaps the window by only 80 passed the first size test
        // but is dropped here.
        const Rect inside = area.intersection(main->second);
        if (!inside.isEmpty() && isProbeArea(inside)) geometry.areas.push_back(inside);
    }
    return geometry;
}

}  // namespace

// Origin and size are compared separately, so a window that was moved without resizing counts as
// changed too. The tolerance is inclusive: with 1.5, a shift of 1.5 still matches and 1.6 does
// not.
bool BrushScanGeometry::sameFrame(const Rect& a, const Rect& b, double tolerance) {
    return std::fabs(a.minX() - b.minX()) <= tolerance && std::fabs(a.minY() - b.minY()) <= tolerance &&
           std::fabs(a.width() - b.width()) <= tolerance && std::fabs(a.height() - b.height()) <= tolerance;
}

bool BrushScanGate::modulesWithoutBrush(const std::string& module) {
    static const std::set<std::string> modules = {"library", "map", "book", "slideshow", "print", "web"};
    return modules.count(module) > 0;
}

bool BrushScanGate::toolsWithoutBrush(const std::string& tool) {
    static const std::set<std::string> tools = {"loupe", "crop", "redeye", "gradient", "circularGradient"};
    return tools.count(tool) > 0;
}

void BrushSizeScrubController::scan(ScanInput input) {
    const double start = uptime();
    Platform& platform = Platform::current();
    Cache& cache = *input.cache;
    const char* mode = input.featherMode ? "feather" : "size";

    // The one hand-off of every path, and the slot given back.
    auto finish = [&](std::optional<Snapshot> found) {
        // The canvas check runs here on the calling queue, before the hand-off, and only for a
        // scan that carries an anchor; without one the main queue receives false.
        const bool canvas = found && input.anchor && verifyCanvas(*found, *input.anchor, false);
        platform.mainLoop.async([weak = input.controller, generation = input.generation, found, canvas] {
            auto self = weak.lock();
            // The controller may be gone, or a newer generation may have begun while the scan ran.
            // Such a late result is dropped whole, without publishing and without clearing
            // anything.
            if (!self || self->generation_ != generation) return;
            if (found) {
                self->publish(*found, canvas);
            } else {
                self->dropStale(generation);
            }
        });
        // The slot is released once the result is queued, not once it is handled, so each path has
        // to call finish exactly once and touch nothing of the scan afterwards.
        input.slot->release();
    };

    // 1. The gate: no brush in this module or tool (a press being armed is always scanned).
    const auto context = KeyboardHostContext::read(1);
    // An unreadable context does not close the gate: without it nothing rules a brush out, so the
    // scan goes on.
    if (!input.anchor && context &&
        (BrushScanGate::modulesWithoutBrush(context->module) ||
         (context->module == "develop" && BrushScanGate::toolsWithoutBrush(context->tool)))) {
        // The snapshot is dropped but the geometry stays, so returning to a brush tool can skip
        // the walk if the window has not changed its frame.
        cache.snapshot.reset();
        finish(std::nullopt);
        return;
    }

    // 2.
    const AXElementRef app = platform.accessibilityElements.createApplication(input.pid);
    const BrushSizeAX io{start + kGatherBudget};
    const bool spotRemoval = context && context->tool == "dust";

    // 3. The cached snapshot, while it fits the tool and still reads.
    if (cache.snapshot && cache.snapshot->pid == input.pid &&
        cache.snapshot->control.retouch.has_value() == spotRemoval) {
        // This refers into the cache itself, so the new snapshot has to be built completely before
        // it is assigned over the old one.
        const Snapshot& cached = *cache.snapshot;
        // The control checks itself again under its own read budget. If it fails, the old snapshot
        // stays in the cache until a later step replaces it or the miss at the end clears it.
        if (auto value = cached.control.read()) {
            if (auto frame = io.frame(cached.main)) {
                Snapshot reused{app, cached.main, *frame, input.pid, input.generation, start, cached.control, *value};
                cache.snapshot = reused;
                finish(reused);
                return;
            }
        }
    }

    // 4. Spot Removal's Feather right below the size scrub's recent Size slider.
    if (spotRemoval && input.retouchHint) {
        const Snapshot& hint = *input.retouchHint;
        // The deadline also counts from the scan's start, so time lost on a cached snapshot that
        // failed to read shortens this shortcut. The search below still runs when it finds
        // nothing.
        if (auto below = hint.control.findRetouchFeather(start + kFeatherShortcutBudget)) {
            Snapshot found{app, hint.main, hint.frame, input.pid, input.generation, uptime(), below->first, below->second};
            cache.snapshot = found;
            finish(found);
            return;
        }
    }

    // 5. Where to probe: the stored geometry while the window keeps its frame, else a new walk.
    std::optional<BrushScanGeometry> geometry;
    bool reused = false;
    if (cache.geometry && cache.geometry->pid == input.pid) {
        auto frame = io.frame(cache.geometry->main);
        if (frame && BrushScanGeometry::sameFrame(*frame, cache.geometry->frame, kGeometryTolerance)) {
            // Takes the fresh frame but keeps the stored areas unshifted, which the small
            // tolerance allows. The cache keeps the frame from the walk, so small moves are
            // measured from there and cannot add up unnoticed.
            geometry = BrushScanGeometry{input.pid, cache.geometry->main, *frame, cache.geometry->areas};
            reused = true;
        }
    }
    if (!reused) {
        geometry = gatherGeometry(app, input.pid, io);
        // Stored even when the walk gave nothing, so geometry that no longer matches the window
        // does not survive.
        cache.geometry = geometry;
    }

    // 6. The searches.
    BrushSizeControl::Trace trace;
    const double searchStart = uptime();
    std::optional<BrushSizeControl> found;
    if (geometry) {
        if (spotRemoval) {
            const auto parameter = input.featherMode ? RetouchBrushParameter::feather : RetouchBrushParameter::size;
            // Each search gets a budget of its own from the moment it starts. A miss by probing
            // followed by the hidden search can therefore take about 0.25 + 0.05 + 0.25 s.
            found = BrushSizeControl::discoverRetouch(app, geometry->areas, input.labels, parameter, uptime() + kSearchBudget);
            if (!found) {
                auto windows = windowsOf(app, uptime() + kWindowListBudget);
                found = BrushSizeControl::discoverRetouchHidden(app, windows, input.labels, parameter,
                                                                uptime() + kSearchBudget);
            }
        } else {
            found = BrushSizeControl::discover(app, geometry->areas, input.labels, input.featherMode,
                                               uptime() + kSearchBudget, trace);
            // Outside the masking tool a failed probe is final, because the hidden search
            // recognises the slider by the masking brush's four captions.
            if (!found && context && context->tool == "masking") {
                auto windows = windowsOf(app, uptime() + kWindowListBudget);
                found = BrushSizeControl::discoverHidden(app, windows, input.labels, input.featherMode,
                                                         uptime() + kSearchBudget);
            }
        }
    }

    // 7. A slider that reads.
    if (found) {
        // The search returns the control without its value, so it is read once more here; a slider
        // that has stopped reading in between is treated as a miss.
        if (auto value = found->read()) {
            if (found->hidden) log().notice("mode=%{public}s scan=hidden-slider", {mode});
            // A found control implies geometry, since the searches run only when there is some.
            Snapshot snapshot{app, geometry->main, geometry->frame, input.pid, input.generation, uptime(), *found, *value};
            cache.snapshot = snapshot;
            finish(snapshot);
            return;
        }
    }

    // 8. A miss.
    if (reused) cache.geometry.reset();
    double last = lastScanMissLog().load();
    // Scans share one time stamp, and the exchange lets one of them log per interval. When it
    // fails, last takes the current stamp and the condition is tested again: with last at 100, a
    // scan started at 101.5 stays silent and one started at 102 logs.
    while (start >= last + kMissLogInterval) {
        if (!lastScanMissLog().compare_exchange_weak(last, start)) continue;
        const std::vector<Rect> areas = geometry ? geometry->areas : std::vector<Rect>{};
        // Only discover receives the trace, so the counts say nothing about a Spot Removal search.
        log().notice(
            "mode=%{public}s scan=miss tool=%{public}s window=%{bool}d areas=%ld reused=%{bool}d ms=%ld probes=%ld "
            "sliders=%ld size-sliders=%ld captions=%ld pairs=%ld timed-out=%{bool}d areas=%{public}s",
            {mode, context ? context->tool : std::string("-"), geometry.has_value(),
             static_cast<long long>(areas.size()), reused, static_cast<long long>((uptime() - searchStart) * 1000),
             static_cast<long long>(trace.probes), static_cast<long long>(trace.sliders),
             static_cast<long long>(trace.sizeSliders), static_cast<long long>(trace.captions),
             static_cast<long long>(trace.pairs), trace.timedOut, areasText(areas)});
        break;
    }
    cache.snapshot.reset();
    finish(std::nullopt);
}

}  // namespace kestrune
