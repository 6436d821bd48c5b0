/*
 * Shows a hold banner in a frameless Qt window and keeps that window in step with the banner's
 * panel. A change reaches the view through the banner's onChange callback, which queues one turn
 * of the main loop; that turn hands over the panel, and the window takes its place, title and
 * visibility from it before repainting. Painting reads the content afresh from the banner, so the
 * view keeps no copy that could go stale. The text metrics for layouts come from here too.
 */
#include "CorrectionFeature/HoldBannerView.hpp"

#include "CorrectionFeature/CropHoldBanner.hpp"
#include "CorrectionFeature/ExposureHoldBanner.hpp"
#include "CorrectionFeature/WhiteBalanceScale.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SessionScreen.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace kestrune {
namespace {

// Measuring and painting both take their fonts from here, so a change alters computed widths and
// drawn text together and labels keep fitting their frames.
QFont bannerFont(BannerFont font) {
    if (font == BannerFont::keyCap) return ViewFonts::monospaced(9, QFont::Medium);
    return ViewFonts::system(13, font == BannerFont::bold      ? QFont::Bold
                                 : font == BannerFont::regular ? QFont::Normal
                                                               : QFont::Medium);
}

QColor colour(const WhiteBalanceScale::Colour& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

}  // namespace

BannerMetrics BannerMetrics::system() {
    // Each font's metrics are made once, and each text is measured once: a brush banner is laid
    // out afresh at every press, inside an event tap's callback. Main thread, like the banners.
    struct Cache {
        std::map<BannerFont, QFontMetricsF> fonts;
        // Keyed by font as well as text, because the same text is wider in bold than in regular.
        std::map<std::pair<BannerFont, std::string>, double> widths;
        // The returned reference stays valid while further fonts are added, since a std::map does
        // not move its elements.
        const QFontMetricsF& of(BannerFont font) {
            auto found = fonts.find(font);
            // QFontMetricsF has no default constructor, so the map's operator[] cannot be used
            // here.
            if (found == fonts.end()) found = fonts.emplace(font, QFontMetricsF(bannerFont(font))).first;
            return found->second;
        }
    };
    // The functions below capture this one cache, which lives as long as any copy of them; another
    // call of system() starts with an empty one.
    auto cache = std::make_shared<Cache>();
    BannerMetrics metrics;
    metrics.width = [cache](const std::string& text, BannerFont font) {
        auto key = std::make_pair(font, text);
        auto found = cache->widths.find(key);
        if (found == cache->widths.end()) {
            found = cache->widths.emplace(std::move(key), cache->of(font).horizontalAdvance(QString::fromStdString(text))).first;
        }
        return found->second;
    };
    metrics.ascent = [cache](BannerFont font) { return cache->of(font).ascent(); };
    metrics.capHeight = [cache](BannerFont font) { return cache->of(font).capHeight(); };
    metrics.xHeight = [cache](BannerFont font) { return cache->of(font).xHeight(); };
    // Qt gives the descent as a positive distance, while BannerMetrics wants it negative: 3
    // becomes -3.
    metrics.descender = [cache](BannerFont font) { return -cache->of(font).descent(); };
    return metrics;
}

HoldBannerView::HoldBannerView(std::function<const HoldBannerContent&()> content)
    // A click-through panel that takes no focus. It bypasses the window manager, as a tooltip does: a
    // managed window would stand for the application in the task bar and could be given the focus.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint),
      content_(std::move(content)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Lets the translucent backdrop, and the corners outside its rounding, show what lies behind
    // the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

HoldBannerView::~HoldBannerView() = default;

// The content callback holds a plain pointer, so the banner must outlive every refresh and paint
// of the view. The view also takes over the banner's onChange: a second view of the same banner
// would take the updates away from the first.
template <class Banner>
std::unique_ptr<HoldBannerView> HoldBannerView::make(const std::shared_ptr<Banner>& banner) {
    // A QWidget can only be made under a QApplication; the cast gives null for a core application
    // and for no application at all.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    std::weak_ptr<Banner> weak = banner;
    auto view = std::make_unique<HoldBannerView>([banner = banner.get()]() -> const HoldBannerContent& { return banner->content(); });
    // Expires when the view is destroyed, which tells a turn still queued at that time not to
    // touch `raw`.
    std::weak_ptr<bool> alive = view->alive_;
    HoldBannerView* raw = view.get();
    // The window catches up on the next turn of the main loop, once for any number of changes:
    // banners change inside event-tap callbacks, which must not wait for the window system.
    auto pending = std::make_shared<bool>(false);
    // Three changes before the next turn queue one call. The panel is looked up when that call
    // runs, so it sees the latest state.
    banner->onChange = [weak, alive, raw, pending] {
        if (*pending) return;
        *pending = true;
        // The flag is cleared before following, so a change made while the view catches up queues
        // another turn instead of being lost.
        Platform::current().mainLoop.async([weak, alive, raw, pending] {
            *pending = false;
            // The lock also keeps the banner alive during follow, whose refresh reads the content
            // through the plain pointer.
            auto owner = weak.lock();
            if (owner && !alive.expired()) raw->follow(owner->panel());
        });
    };
    return view;
}

std::unique_ptr<HoldBannerView> HoldBannerView::showing(const std::shared_ptr<ExposureHoldBanner>& banner) { return make(banner); }

std::unique_ptr<HoldBannerView> HoldBannerView::showing(const std::shared_ptr<CropHoldBanner>& banner) { return make(banner); }

// Refreshes even when the panel is the same object as before, since its frame or visibility may
// have changed.
void HoldBannerView::follow(std::shared_ptr<Panel> panel) {
    panel_ = std::move(panel);
    refresh();
}

void HoldBannerView::refresh() {
    const HoldBannerContent& content = content_();
    if (panel_) {
        // Where the session's screen shows the banner's frame.
        setGeometry(SessionScreen::windowRect(panel_->frame()));
        setWindowTitle(QString::fromStdString(content.panelTitle));
        if (panel_->isVisible() && !isVisible()) show();
        if (!panel_->isVisible() && isVisible()) hide();
    } else {
        // Without a panel there is no place to take, only a size, rounded to whole pixels: 120.5
        // becomes 121.
        resize(static_cast<int>(std::lround(content.size.width)), static_cast<int>(std::lround(content.size.height)));
    }
    update();
}

void HoldBannerView::paintEvent(QPaintEvent*) {
    const HoldBannerContent& content = content_();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In a view 40 high, a rectangle from y 5 to y 25 gets its top at 40 - 25 = 15 in Qt's
    // downward coordinates.
    const double height = this->height();
    // The panel's coordinates have their origin at the bottom left.
    auto flipped = [height](const Rect& r) { return QRectF(r.minX(), height - r.maxY(), r.width(), r.height()); };

    // The HUD backdrop, approximated: dark, slightly translucent, corner radius 10.
    QPainterPath backdrop;
    backdrop.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(backdrop, QColor(30, 30, 32, 225));

    const QColor labelColour(235, 235, 235);
    for (const BannerLabel* label : {&content.title, &content.counter, &content.temperatureCaption, &content.tintCaption,
                                     &content.tintCounter}) {
        if (label->hidden || label->text.empty()) continue;
        painter.setFont(bannerFont(label->font));
        painter.setPen(labelColour);
        const Qt::Alignment alignment = (label->rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        painter.drawText(flipped(label->frame), alignment, QString::fromStdString(label->text));
    }

    for (const BannerScale* scale : {&content.temperatureScale, &content.tintScale}) {
        if (scale->hidden) continue;
        const QRectF frame = flipped(scale->frame);
        // The translation belongs to this scale alone; without save and restore it would shift the
        // next scale and the key cap.
        painter.save();
        painter.translate(frame.topLeft());
        const double h = frame.height();
        // The bar and marker rectangles are relative to the scale's own bottom left corner, so
        // they are flipped within its height, not the view's.
        auto local = [h](const Rect& r) { return QRectF(r.minX(), h - r.maxY(), r.width(), r.height()); };
        const QRectF bar = local(WhiteBalanceScale::barRect(frame.width()));
        auto [from, to] = WhiteBalanceScale::colours(scale->kind, scale->active);
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        gradient.setColorAt(0, colour(from));
        gradient.setColorAt(1, colour(to));
        QPainterPath barPath;
        barPath.addRoundedRect(bar, 2, 2);
        painter.fillPath(barPath, gradient);
        if (auto marker = WhiteBalanceScale::markerRect(frame.width(), scale->position)) {
            QPainterPath markerPath;
            markerPath.addRoundedRect(local(*marker), 1.4, 1.4);
            painter.fillPath(markerPath, scale->active ? QColor::fromRgbF(0.97f, 0.97f, 0.97f, 1.0f)
                                                       : QColor::fromRgbF(0.72f, 0.72f, 0.72f, 0.55f));
            // The painter has no brush yet, so drawPath adds just the outline and leaves the fill
            // above as it is.
            painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, scale->active ? 0.8f : 0.4f), 0.6));
            painter.drawPath(markerPath);
        }
        painter.restore();
    }

    if (!content.escapeKey.hidden) {
        // The "esc" key cap: outline and text in white 0.08, the x-height centred. A light cap
        // face stands in for the platform's HUD contrast, which keeps the dark outline readable.
        const QRectF cap = flipped(content.escapeKey.frame);
        const QColor ink = QColor::fromRgbF(0.08f, 0.08f, 0.08f, 1.0f);
        painter.setBrush(QColor(235, 235, 235));
        painter.setPen(QPen(ink, 1));
        // Insetting by half the pen's width keeps the outline inside the cap: for a cap 20 wide
        // the line's centre runs from 0.5 to 19.5.
        painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const QFont font = bannerFont(BannerFont::keyCap);
        const QFontMetricsF metrics(font);
        const double x = std::round((cap.width() - metrics.horizontalAdvance(QStringLiteral("esc"))) / 2);
        // The distance from the cap's bottom up to the bottom of the text line. With a cap 16
        // high, x-height 5 and descent 2 it is 3.5, rounded to 4; the baseline is then 6 above the
        // bottom and the small letters span 6 to 11, centred to within half a pixel.
        const double lineBottom = std::round((cap.height() - metrics.xHeight()) / 2 - metrics.descent());
        painter.setFont(font);
        painter.setPen(ink);
        // Drawing at a point places the baseline there, hence the descent added back to the line's
        // bottom.
        painter.drawText(QPointF(cap.left() + x, cap.bottom() - (lineBottom + metrics.descent())), QStringLiteral("esc"));
    }
}

}  // namespace kestrune
