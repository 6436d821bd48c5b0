#include "CorrectionFeature/HoldBannerView.hpp"

#include "CorrectionFeature/CropHoldBanner.hpp"
#include "CorrectionFeature/ExposureHoldBanner.hpp"
#include "CorrectionFeature/WhiteBalanceScale.hpp"
#include "Platform/Platform.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrune {
namespace {

QFont bannerFont(BannerFont font) {
    if (font == BannerFont::keyCap) {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(9);
        mono.setWeight(QFont::Medium);
        return mono;
    }
    QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    system.setPointSizeF(13);
    system.setWeight(font == BannerFont::bold ? QFont::Bold : font == BannerFont::regular ? QFont::Normal : QFont::Medium);
    return system;
}

QColor colour(const WhiteBalanceScale::Colour& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

double mainDisplayHeight() {
    auto screens = Platform::current().windowServer.screens();
    return screens.empty() ? 0 : screens.front().frame.height();
}

}  // namespace

BannerMetrics BannerMetrics::system() {
    BannerMetrics metrics;
    metrics.width = [](const std::string& text, BannerFont font) {
        return QFontMetricsF(bannerFont(font)).horizontalAdvance(QString::fromStdString(text));
    };
    metrics.ascent = [](BannerFont font) { return QFontMetricsF(bannerFont(font)).ascent(); };
    metrics.capHeight = [](BannerFont font) { return QFontMetricsF(bannerFont(font)).capHeight(); };
    metrics.xHeight = [](BannerFont font) { return QFontMetricsF(bannerFont(font)).xHeight(); };
    metrics.descender = [](BannerFont font) { return -QFontMetricsF(bannerFont(font)).descent(); };
    return metrics;
}

HoldBannerView::HoldBannerView(std::function<const HoldBannerContent&()> content)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput),
      content_(std::move(content)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

HoldBannerView::~HoldBannerView() = default;

template <class Banner>
std::unique_ptr<HoldBannerView> HoldBannerView::make(const std::shared_ptr<Banner>& banner) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    std::weak_ptr<Banner> weak = banner;
    auto view = std::make_unique<HoldBannerView>([banner = banner.get()]() -> const HoldBannerContent& { return banner->content(); });
    std::weak_ptr<bool> alive = view->alive_;
    HoldBannerView* raw = view.get();
    banner->onChange = [weak, alive, raw] {
        auto owner = weak.lock();
        if (owner && !alive.expired()) raw->follow(owner->panel());
    };
    return view;
}

std::unique_ptr<HoldBannerView> HoldBannerView::showing(const std::shared_ptr<ExposureHoldBanner>& banner) { return make(banner); }

std::unique_ptr<HoldBannerView> HoldBannerView::showing(const std::shared_ptr<CropHoldBanner>& banner) { return make(banner); }

void HoldBannerView::follow(std::shared_ptr<Panel> panel) {
    panel_ = std::move(panel);
    refresh();
}

void HoldBannerView::refresh() {
    const HoldBannerContent& content = content_();
    if (panel_) {
        const Rect frame = panel_->frame();
        setGeometry(static_cast<int>(std::lround(frame.minX())), static_cast<int>(std::lround(mainDisplayHeight() - frame.maxY())),
                    static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height())));
        setWindowTitle(QString::fromStdString(content.panelTitle));
        if (panel_->isVisible() && !isVisible()) show();
        if (!panel_->isVisible() && isVisible()) hide();
    } else {
        resize(static_cast<int>(std::lround(content.size.width)), static_cast<int>(std::lround(content.size.height)));
    }
    update();
}

void HoldBannerView::paintEvent(QPaintEvent*) {
    const HoldBannerContent& content = content_();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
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
        painter.save();
        painter.translate(frame.topLeft());
        const double h = frame.height();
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
        painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const QFont font = bannerFont(BannerFont::keyCap);
        const QFontMetricsF metrics(font);
        const double x = std::round((cap.width() - metrics.horizontalAdvance(QStringLiteral("esc"))) / 2);
        const double lineBottom = std::round((cap.height() - metrics.xHeight()) / 2 - metrics.descent());
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QPointF(cap.left() + x, cap.bottom() - (lineBottom + metrics.descent())), QStringLiteral("esc"));
    }
}

}  // namespace kestrune
