#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QPainter;
class QColor;
class QRectF;

namespace kestrune {

// The copy button's glyph, 40 × 40 points: a back sheet and a front sheet with the count, "ALL"
// or "AUTO" in it (a progress indicator instead while busy), cleared behind a corner lock when one
// photo is selected, Auto Sync is on or Develop is locked; with a count highlight and a lock
// highlight on top. A pure function of its inputs (the tour draws it with inputs of its own).
struct WidgetCopyIcon {
    static constexpr double kSide = 40;

    bool all = false;
    std::int64_t count = 0;
    bool busy = false;
    bool autoSyncActive = false;
    bool singleSelection = false;
    bool moduleLocked = false;
    double presentationOpacity = 1.0;
    double lockEmphasis = 0;
    double recordingEmphasis = 0;
    double badgeScale = 1.0;

    bool operator==(const WidgetCopyIcon&) const = default;

    // The text in the front sheet; none while busy.
    std::optional<std::string> text() const;
    // The corner lock, with the glyph cleared behind it.
    bool showsLock() const { return !busy && (singleSelection || autoSyncActive || moduleLocked); }
    bool showsCountHighlight() const { return !busy && !autoSyncActive && !moduleLocked; }
    bool showsLockHighlight() const { return singleSelection && !busy; }

    // Draws the glyph into `square` (40 × 40 points scaled to it) in `ink`.
    void paint(QPainter& painter, const QRectF& square, const QColor& ink, bool reduceMotion) const;
};

// The copy button's background: a rounded rectangle of radius 9 in the primary colour, more
// opaque while hovered or pressed, fainter when the copy is not available; the label shrinks to
// 0.94 while pressed (not with reduce motion).
struct WidgetPrimaryButtonStyle {
    static constexpr double kCornerRadius = 9;
    static constexpr double kPressedScale = 0.94;

    static double fillOpacity(bool available, bool pressed, bool hovered);
    static double labelScale(bool pressed, bool reduceMotion) { return pressed && !reduceMotion ? kPressedScale : 1.0; }
};

}  // namespace kestrune
