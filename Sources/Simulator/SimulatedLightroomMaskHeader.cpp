// The simulated Lightroom's masking panel: the "Masks" header exposed in the right panel, or only
// drawn in a panel window of its own, and the caption font in Lightroom's bundle.
#include "Platform/Files.hpp"
#include "Simulator/SimulatedLightroom.hpp"
#include "Simulator/SimulatedLightroomDevelopLabels.hpp"

namespace kestrune {
namespace {

using Element = SimulatedLightroomDevelopLabels::Element;
using Row = SimulatedLightroomDevelopLabels::Row;

constexpr const char* kCaptionFont = "Contents/Frameworks/dvaui.framework/Versions/A/Resources/otf/AdobeClean-Regular.otf";
// A free font of the system's (Debian's fonts-dejavu-core) stands in for Lightroom's own.
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

std::vector<Row> SimulatedLightroomDevelopLabels::masksLayout() {
    return {
        Row{Element{AXRole::staticText, "AgDevelop/Localized/MaskGroup/Panel/Title", {}, 200, 16},
            Element{AXRole::button, {}, {}, 16, 16}},
        Row{Element{AXRole::button, "AgDevelop/Localized/MaskGroup/AddMaskGroup", {}, 140, 20}},
        Row{Element{AXRole::staticText, "Mask 1", {}, 110, 16}},
    };
}

void SimulatedLightroomDevelopLabels::showDrawnMasks(const DrawnMasks& drawn) {
    if (drawnWindow_) drawnWindow_->destroy();
    drawnWindow_.reset();
    auto app = lightroom_.applicationNode();
    if (!app) return;
    const double s = drawn.scale;
    drawnScale_ = s;
    // In front of the right panel window, inside the main window.
    const Rect window(840, 140, 300, 420);
    drawnWindow_ = app->addChild(AXRole::window, 0);
    drawnWindow_->set(AXAttribute::subrole, AXSubrole::floatingWindow)->set(AXAttribute::minimized, false)->setFrame(window);
    if (!drawn.identifier.empty()) drawnWindow_->set(AXAttribute::identifier, drawn.identifier);
    const double inset = drawn.sideInset * s;
    const Rect list(window.minX() + inset, window.minY() + 66 * s, window.width() - 2 * inset, 150 * s);
    drawnList_ = drawnWindow_->addChild(AXRole::scrollArea);
    drawnList_->set(AXAttribute::identifier, "MaskingScrollView")->setFrame(list);
    drawnList_->addChild(AXRole::staticText)->set(AXAttribute::value, "Mask 1")->setFrame(
        Rect(list.minX() + 20 * s, list.minY() + 4 * s, 100 * s, 16 * s));
    for (int i = 0; i < drawn.checkBoxes; ++i) {
        drawnWindow_->addChild(AXRole::checkBox)->setFrame(
            Rect(list.minX() + 8 * s + i * 0.5 * s, list.maxY() + 10 * s, 17 * s, 17 * s));
    }
}

Point SimulatedLightroomDevelopLabels::drawnCaptionPoint() const {
    if (!drawnList_ || !drawnList_->frame()) return Point{};
    const Rect list = *drawnList_->frame();
    const double s = drawnScale_;
    // The caption's baseline lies 52 scaled points above the list, its ink starts 23 in.
    return Point{list.minX() + 36 * s, list.minY() - 56 * s};
}

void SimulatedLightroomDevelopLabels::moveDrawnMasksWindow(double dx, double dy) {
    if (!drawnWindow_) return;
    drawnWindow_->moveBy(dx, dy);
}

void SimulatedLightroomDevelopLabels::setCaptionFont(bool present) {
    const auto path = lightroom_.bundlePath() / kCaptionFont;
    std::error_code error;
    if (!present) {
        std::filesystem::remove(path, error);
        return;
    }
    std::filesystem::create_directories(path.parent_path(), error);
    std::filesystem::copy_file(kSystemFont, path, std::filesystem::copy_options::overwrite_existing, error);
}

}  // namespace kestrune
