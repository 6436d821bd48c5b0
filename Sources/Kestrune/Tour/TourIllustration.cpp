/*
 * Chooses the animated or still scene for a tour picture and paints its frames inside a rounded
 * card. The constructor hands the chosen scene to LoopingScene, and paintScene later passes that
 * scene with a time and an opacity to paintFrame. The scenes draw just their content; the ground,
 * clip and border come from paintFrame, so they look alike for every picture.
 */
#include "Kestrune/Tour/TourIllustration.hpp"

#include "Kestrune/Tour/AutoExposureScene.hpp"
#include "Kestrune/Tour/ControlScene.hpp"
#include "Kestrune/Tour/CopyScene.hpp"
#include "Kestrune/Tour/DevelopScene.hpp"
#include "Kestrune/Tour/DragScene.hpp"
#include "Kestrune/Tour/EditScene.hpp"
#include "Kestrune/Tour/ExclusionsListScene.hpp"
#include "Kestrune/Tour/KeyEditorScene.hpp"
#include "Kestrune/Tour/MenuBarScene.hpp"
#include "Kestrune/Tour/MenuExclusionsScene.hpp"
#include "Kestrune/Tour/QuickScene.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"

#include <QPainter>

namespace kestrune {
namespace {

TourScene looping(double duration, std::function<void(QPainter&, double)> paint) {
    return TourScene{duration, true, std::nullopt, std::move(paint)};
}

TourScene copy(CopyScene::Mode mode) {
    // The lambda holds the scene by value, so it stays alive as long as the paint function, long
    // after this call has returned.
    return looping(CopyScene::kDuration, [scene = CopyScene{mode}](QPainter& p, double t) { scene.paint(p, t); });
}

// This scene builds its own TourScene, so its timing is not set through looping.
TourScene quick(QuickScene::Kind kind) { return QuickScene{kind, std::nullopt}.scene(); }

}  // namespace

TourScene TourIllustration::scene(FirstStartTour::Picture picture) {
    using Picture = FirstStartTour::Picture;
    // Without a default case, compilers can warn when a new Picture has no scene here.
    switch (picture) {
        case Picture::develop: {
            // A still picture: its one frame, without a clock.
            DevelopScene develop{{"Library", "Develop", "Map", "Book", "Slideshow", "Print", "Web"}};
            return TourScene{0, false, 0.0, [develop](QPainter& p, double) { develop.paint(p); }};
        }
        case Picture::edit: return looping(EditScene::kDuration, &EditScene::paint);
        case Picture::exclusionsList: return looping(ExclusionsListScene::kDuration, &ExclusionsListScene::paint);
        case Picture::exclusionsMenu: return looping(MenuExclusionsScene::kDuration, &MenuExclusionsScene::paint);
        case Picture::copyChanged: return copy(CopyScene::Mode::changed);
        case Picture::copyAll: return copy(CopyScene::Mode::all);
        case Picture::copyOne: return copy(CopyScene::Mode::one);
        case Picture::drag: return looping(DragScene::kDuration, &DragScene::paint);
        case Picture::control:
            return looping(ControlScene::kDuration,
                           [scene = ControlScene{{0.3, 0.8, 1.4}}](QPainter& p, double t) { scene.paint(p, t); });
        case Picture::quickExposure: return quick(QuickScene::Kind::exposure);
        case Picture::quickWhiteBalance: return quick(QuickScene::Kind::whiteBalance);
        case Picture::quickCrop: return quick(QuickScene::Kind::crop);
        case Picture::quickBrush: return quick(QuickScene::Kind::brush);
        case Picture::autoExposure: return looping(AutoExposureScene::kDuration, &AutoExposureScene::paint);
        case Picture::keyEditor:
            return looping(KeyEditorScene::kDuration,
                           [scene = KeyEditorScene{{{"Exposure", {"S"}}, {"White balance", {"H"}}, {"Straighten", {"N"}}}}](
                               QPainter& p, double t) { scene.paint(p, t); });
        case Picture::menuBar:
            return looping(MenuBarScene::kDuration,
                           [scene = MenuBarScene{{"Settings…", "Show / hide widget", "Check for Updates…", "Show tips"}}](
                               QPainter& p, double t) { scene.paint(p, t); });
    }
    // Reached when the value matches no case above.
    return TourScene{};
}

// The opacity fades the scene's content alone; the ground and border keep the painter's own
// opacity, so the card stays in place while its picture fades.
void TourIllustration::paintFrame(QPainter& painter, const TourScene& scene, double t, double opacity) {
    using namespace TourDrawing;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF frame(0, 0, TourScene::kWidth, TourScene::kHeight);
    const QPainterPath shape = rounded(frame, kCornerRadius);
    // Keeps content that runs past the frame from showing outside the rounded corners.
    painter.setClipPath(shape);
    fill(painter, shape, primary(0.05));
    // A scene without a paint function, or one at opacity 0, still gets its ground and border. The
    // block ends the layer before the border is drawn.
    if (scene.paint && opacity > 0) {
        Layer content(painter, opacity);
        scene.paint(painter, t);
    }
    // The border is centred on the outline, so half of its 1 point width lies outside the shape
    // and the clip would cut it. The restore below brings the caller's clip back.
    painter.setClipping(false);
    stroke(painter, shape, primary(0.08), 1);
    painter.restore();
}

// scene(picture) runs before the base class is constructed, so it must depend on its argument and
// not on members of this object.
TourIllustration::TourIllustration(FirstStartTour::Picture picture, QWidget* parent)
    : LoopingScene(scene(picture), parent), picture_(picture) {}

void TourIllustration::paintScene(QPainter& painter, double t, double opacity) {
    // The qualified name is needed because the scene(Picture) of this class hides the one
    // inherited from the base. Using the stored scene also avoids building it again for each
    // frame.
    paintFrame(painter, LoopingScene::scene(), t, opacity);
}

}  // namespace kestrune
