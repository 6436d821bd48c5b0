#pragma once

#include "Platform/Geometry.hpp"
#include "Platform/Panels.hpp"
#include "Platform/WindowServer.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace kestrune {

class RecordedEditsView;
class TrackedEditsService;

// The floating "Recorded edits" panel: titled, closable, non-activating, level 6, kept when
// closed. The session's panel decides where it is and whether it shows (the widget's visibility
// rule orders it with the widget while the list is wanted); a window of the window system shows
// it. Created once by the tracked-edits service. Main thread only.
class RecordedEditsController {
public:
    static constexpr const char* kTitle = "Recorded edits";
    static constexpr double kWidth = 350;
    static constexpr double kHeight = 280;
    static constexpr int kWindowLevel = 6;
    static constexpr unsigned kStyleMask = 0x83;  // titled, closable, non-activating panel

    explicit RecordedEditsController(TrackedEditsService& model);
    ~RecordedEditsController();
    RecordedEditsController(const RecordedEditsController&) = delete;
    RecordedEditsController& operator=(const RecordedEditsController&) = delete;

    // Brings the panel up without activating the application; with `reposition`, first at the mouse.
    // Nothing while it is visible.
    void show(bool reposition);
    // The user closed the panel: the list is no longer wanted.
    void windowWillClose();

    // Where the panel goes for the mouse at `mouse` (bottom-left coordinates): on the screen that
    // holds the mouse, else the main screen; none without either.
    static std::optional<Point> origin(Point mouse, const std::vector<ScreenInfo>& screens,
                                       const std::optional<ScreenInfo>& mainScreen);

    std::shared_ptr<Panel> panel;
    QWidget* window() const { return window_.get(); }
    RecordedEditsView* view() const { return view_; }

private:
    void follow();

    TrackedEditsService& model_;
    std::unique_ptr<QWidget> window_;
    RecordedEditsView* view_ = nullptr;
};

}  // namespace kestrune
