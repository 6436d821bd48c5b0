/*
 * Builds the About page once and afterwards only refreshes its texts and visibility. The banner is
 * worked out anew from the last connection snapshot and the current guidance whenever either of
 * them changes, and the result is kept so that its buttons act on what is shown. Updater changes
 * reach the header through a scheduled refresh, and the settings pointer scrolls the banner into
 * view. Sheets are tracked in guarded pointers, one for each kind, which keeps a second one from
 * opening. Callbacks that may come late hold a weak reference to a token of the page and do
 * nothing once it is gone.
 */
#include "Kestrune/Support/AboutView.hpp"

#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Interface/OverlayScrollBar.hpp"
#include "Kestrune/Interface/SmallSpinner.hpp"
#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/TextTint.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Setup/SettingsPointer.hpp"
#include "Kestrune/Setup/SettingsPointerOutline.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Interface/AppIconImage.hpp"
#include "Kestrune/Support/ConnectionCheckSheet.hpp"
#include "Kestrune/Support/GuideSheet.hpp"
#include "Kestrune/Support/ReportProblemView.hpp"
#include "Kestrune/Support/SendFeedbackView.hpp"
#include "Kestrune/Support/SupportInfo.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Platform/Pasteboard.hpp"
#include "Platform/Platform.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/Workspace.hpp"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace kestrune {
namespace {

constexpr const char* kMiddleDot = "\u00B7";

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The banner's ground: orange at 12 % in a rectangle rounded by 9.
class BannerFrame final : public QFrame {
public:
    explicit BannerFrame(QWidget* parent) : QFrame(parent) {}

protected:
    // QFrame's own painting is not called, so this fill is all the frame draws; the child widgets
    // paint themselves on top of it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor orange(255, 149, 0);
        orange.setAlphaF(0.12);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 9, 9);
        painter.fillPath(path, orange);
    }
};

QLabel* symbol(const std::string& name, const QColor& colour, double size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolIcons::pixmap(name, size, colour));
    label->setFixedSize(static_cast<int>(size), static_cast<int>(size));
    label->setAccessibleName(qt(name));
    return label;
}

QLabel* dot(QWidget* parent) {
    auto* label = new QLabel(kMiddleDot, parent);
    label->setFont(ViewFonts::caption());
    TextTint::apply(label, 0.55);
    return label;
}

// Reads the palette at the moment of the call: the returned colour is a fixed value that does not
// follow a later palette change.
QColor secondaryTint(const QWidget* widget) {
    QColor colour = widget->palette().color(QPalette::WindowText);
    colour.setAlphaF(0.55);
    return colour;
}

}  // namespace

// The widgets are made first, then the subscriptions, then the first fill. The subscribed
// callbacks use the widgets without null checks, so none may be registered before the widgets
// exist.
AboutView::AboutView(const ConnectionSnapshot& connection, bool accessibility, QWidget* parent)
    : QWidget(parent), connection_(connection), headerRefresh_([this] { refreshHeader(); }) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Lets the ground grow to the viewport's size. Without it the ground would stay at its size
    // hint, and the stretches above and below the column would have no room to share.
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBar(new OverlayScrollBar(scroll_));
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);

    // The column stands in the middle of the visible area when the page is short.
    auto* ground = new QWidget;
    auto* centring = new QVBoxLayout(ground);
    centring->setContentsMargins(16, 12, 16, 12);
    centring->addStretch(1);
    auto* columnWidget = new QWidget(ground);
    columnWidget->setMaximumWidth(kColumnWidth);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(makeHeader(columnWidget), 0, Qt::AlignHCenter);
    column->addWidget(makeBanner(columnWidget));
    column->addWidget(makeLinks(columnWidget), 0, Qt::AlignHCenter);
    column->addWidget(makeFooter(columnWidget), 0, Qt::AlignHCenter);
    // Centred across by two equal stretches: the column takes the page's width up to its maximum,
    // and its wrapped texts are measured at the width they get (an alignment would measure them at
    // the page's whole width and lay them out narrower).
    auto* across = new QHBoxLayout;
    across->addStretch(1);
    // The large factor gives the column nearly all the width until it reaches its maximum. On a
    // ground 752 wide, the margins leave 720; the column takes 520 and each side stretch 100.
    across->addWidget(columnWidget, 1000);
    across->addStretch(1);
    centring->addLayout(across);
    centring->addStretch(1);
    // Set only after the layout is in place, as QScrollArea requires for the widget to be sized
    // properly. From here on the scroll area owns the ground, which was made without a parent.
    scroll_->setWidget(ground);

    auto& updater = KestruneUpdater::shared();
    // The returned handles are kept in members, so the subscriptions are held for as long as the
    // page exists. The header is scheduled here, while the banner and the scroll position are
    // handled directly in their callbacks.
    updaterChanges_ = updater.objectWillChange().subscribe([this] { headerRefresh_.schedule(); });
    guidanceChanges_ = FirstRunAutopilot::shared().guidance.subscribe([this](const FirstRunGuidance&) { refreshBanner(); });
    pointerChanges_ = SettingsPointer::shared().target.subscribe(
        [this](const std::optional<SettingsDestination::Target>&) { scrollToPointerTarget(); });
    // The check button has no title until this runs, and the banner has no content until update()
    // does.
    refreshHeader();
    update(connection, accessibility);
}

AboutView::~AboutView() { *alive_ = false; }

void AboutView::update(const ConnectionSnapshot& connection, bool) {
    connection_ = connection;
    refreshBanner();
}

QWidget* AboutView::makeHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    icon_ = new AppIconImage(header);
    icon_->setFixedSize(84, 84);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    auto* name = new QLabel(AboutPage::kName, header);
    name->setFont(ViewFonts::system(ViewFonts::size(ViewFonts::title3()) + 6, QFont::DemiBold));
    column->addWidget(name, 0, Qt::AlignHCenter);
    version_ = new QLabel(qt("Version " + AboutPage::version(Platform::current().mainBundle)), header);
    version_->setFont(ViewFonts::callout());
    TextTint::apply(version_, 0.55);
    column->addWidget(version_, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    check_ = new QPushButton(header);
    // Inside a dialog a push button is otherwise an auto-default one, which Return can trigger.
    // The banner's buttons are set the same way.
    check_->setAutoDefault(false);
    connect(check_, &QPushButton::clicked, this, [] { KestruneUpdater::shared().checkForUpdates(nullptr); });
    column->addWidget(check_, 0, Qt::AlignHCenter);
    return header;
}

// Makes every part the banner can ever need, still without texts; refreshBanner() fills them in
// and shows or hides each one.
QWidget* AboutView::makeBanner(QWidget* parent) {
    bannerFrame_ = new BannerFrame(parent);
    auto* column = new QVBoxLayout(bannerFrame_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* label = new QHBoxLayout;
    label->setSpacing(8);
    // The warning symbol and the spinner share this fixed box and just one of them is visible at a
    // time, so the texts beside it do not move when they swap.
    bannerIcon_ = new QWidget(bannerFrame_);
    bannerIcon_->setFixedSize(16, 16);
    auto* iconStack = new QHBoxLayout(bannerIcon_);
    iconStack->setContentsMargins(0, 0, 0, 0);
    bannerWarning_ = symbol("exclamationmark.triangle.fill", QColor(255, 149, 0), 16, bannerIcon_);
    bannerSpinner_ = new SmallSpinner(bannerIcon_);
    iconStack->addWidget(bannerWarning_);
    iconStack->addWidget(bannerSpinner_);
    label->addWidget(bannerIcon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    bannerTitle_ = new QLabel(bannerFrame_);
    QFont bold = ViewFonts::callout();
    bold.setBold(true);
    bannerTitle_->setFont(bold);
    bannerTitle_->setWordWrap(true);
    texts->addWidget(bannerTitle_);
    bannerText_ = new QLabel(bannerFrame_);
    bannerText_->setWordWrap(true);
    // Shows the text literally. By default QLabel guesses the format and would render anything
    // that looks like markup.
    bannerText_->setTextFormat(Qt::PlainText);
    texts->addWidget(bannerText_);
    bannerProgress_ = new QProgressBar(bannerFrame_);
    bannerProgress_->setMaximumWidth(260);
    bannerProgress_->setTextVisible(false);
    bannerProgress_->setFixedHeight(6);
    texts->addWidget(bannerProgress_, 0, Qt::AlignLeft);
    label->addLayout(texts, 1);
    column->addLayout(label);

    auto* buttons = new QHBoxLayout;
    bannerPrimary_ = new QPushButton(bannerFrame_);
    bannerPrimary_->setAutoDefault(false);
    connect(bannerPrimary_, &QPushButton::clicked, this, [this] {
        // The action is looked up at the click, not captured when the button is made, because each
        // refresh may replace it. The check covers a banner that has gone or has no action.
        if (banner_ && banner_->primary) FirstRunAutopilot::shared().perform(*banner_->primary);
    });
    buttons->addWidget(bannerPrimary_);
    bannerConnection_ = new QPushButton(bannerFrame_);
    bannerConnection_->setAutoDefault(false);
    connect(bannerConnection_, &QPushButton::clicked, this, [this] { openConnectionCheck(); });
    buttons->addWidget(bannerConnection_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    new SettingsPointerOutline(bannerFrame_, SettingsDestination::Target::connectionBanner);
    return bannerFrame_;
}

QWidget* AboutView::makeLinks(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    const std::pair<const char*, void (AboutView::*)()> entries[] = {
        {"Website", &AboutView::openWebsite},
        {"User Guide", &AboutView::openGuide},
        {"Report a Problem\u2026", &AboutView::openReport},
        {"Send Feedback\u2026", &AboutView::openFeedback},
    };
    for (const auto& [title, action] : entries) {
        auto* button = new SettingsLinkButton(title, std::nullopt, row);
        // Copies the member pointer into the lambda: the table is local to this function and no
        // longer exists when a click arrives.
        connect(button, &QPushButton::clicked, this, [this, action = action] { (this->*action)(); });
        layout->addWidget(button);
        links_.push_back(button);
    }
    return row;
}

QWidget* AboutView::makeFooter(QWidget* parent) {
    auto* footer = new QWidget(parent);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const QColor secondary = secondaryTint(this);
    // Footer links also go into links_, so link() finds them along with those of the links row.
    auto makeLink = [&](const std::string& title, QWidget* row) {
        auto* button = new SettingsLinkButton(title, secondary, row);
        button->setFont(ViewFonts::caption());
        links_.push_back(button);
        return button;
    };

    auto* first = new QWidget(footer);
    auto* firstRow = new QHBoxLayout(first);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(6);
    auto* ownership = new QLabel(AboutPage::kOwnership, first);
    ownership->setFont(ViewFonts::caption());
    TextTint::apply(ownership, 0.55);
    firstRow->addWidget(ownership);
    firstRow->addWidget(dot(first));
    auto* licenses = makeLink(AboutPage::kThirdPartyLicenses, first);
    connect(licenses, &QPushButton::clicked, this, [] { AboutPage::openThirdPartyLicenses(); });
    firstRow->addWidget(licenses);
    firstRow->addWidget(dot(first));
    copy_ = makeLink(AboutPage::kCopySupportInfo, first);
    connect(copy_, &QPushButton::clicked, this, [this] { copySupportInfo(); });
    firstRow->addWidget(copy_);
    column->addWidget(first, 0, Qt::AlignHCenter);

    auto* second = new QWidget(footer);
    auto* secondRow = new QHBoxLayout(second);
    secondRow->setContentsMargins(0, 0, 0, 0);
    secondRow->setSpacing(6);
    bool firstEntry = true;
    for (const auto& page : AboutPage::legalPages()) {
        // A dot goes before each entry but the first: three pages get two dots.
        if (!firstEntry) secondRow->addWidget(dot(second));
        firstEntry = false;
        auto* button = makeLink(page.title, second);
        // The address is copied when the page is built. A later website override does not reach
        // these links, whereas openWebsite() asks for the address at each click.
        connect(button, &QPushButton::clicked, this,
                [address = page.address] { Platform::current().workspace.open(address); });
        secondRow->addWidget(button);
    }
    column->addWidget(second, 0, Qt::AlignHCenter);
    return footer;
}

// Compares with the text shown now, so while the copy link reads "Copied" it is found under that
// title and not under "Copy Support Info". The first match wins.
SettingsLinkButton* AboutView::link(const std::string& title) const {
    const QString wanted = qt(title);
    for (auto* button : links_) {
        if (button->text() == wanted) return button;
    }
    return nullptr;
}

void AboutView::refreshHeader() {
    auto& updater = KestruneUpdater::shared();
    check_->setText(qt(updater.manualCheckTitle()));
    const bool configured = updater.configured();
    check_->setEnabled(configured);
    // A greyed button says why: the updater's status names a build without an update service.
    check_->setToolTip(configured ? QString() : qt(updater.message.get()));
}

// The one place that changes the banner's content. It sets every part on each run, since the
// previous banner may have been of the other kind; when there is none, the frame is hidden and its
// old contents stay unseen.
void AboutView::refreshBanner() {
    banner_ = AboutBanner::make(connection_.issue(), FirstRunAutopilot::shared().guidance.get());
    bannerFrame_->setVisible(banner_.has_value());
    if (!banner_) return;
    const auto& banner = *banner_;
    bannerSpinner_->setVisible(banner.indicator);
    bannerWarning_->setVisible(!banner.indicator);
    bannerTitle_->setText(qt(banner.title));
    bannerTitle_->setVisible(banner.active);
    bannerText_->setText(qt(banner.text));
    // Active guidance without a detail hides this label, so the title stands alone with no gap
    // under it. An inactive banner keeps it, as it has no title.
    bannerText_->setVisible(!banner.active || !banner.text.empty());
    bannerProgress_->setVisible(banner.progress.has_value());
    if (banner.progress) {
        // The bar counts in thousandths of its total.
        bannerProgress_->setRange(0, 1000);
        // Adding 0.5 before the cast rounds to the nearest step: 2 of 3 gives 667, 20 of 60 gives
        // 333. The division relies on the total being at least 1.
        bannerProgress_->setValue(static_cast<int>(banner.progress->value / banner.progress->total * 1000.0 + 0.5));
    }
    bannerPrimary_->setVisible(banner.primary.has_value());
    if (banner.primary) bannerPrimary_->setText(qt(std::string(label(*banner.primary))));
    bannerConnection_->setText(qt(banner.connectionButton));
}

void AboutView::refreshCopyLink() {
    copy_->setText(copied_ ? AboutPage::kCopied : AboutPage::kCopySupportInfo);
    // The two titles differ in width, so the row's layout is told to measure the link again.
    copy_->updateGeometry();
}

void AboutView::copySupportInfo() {
    auto& pasteboard = Platform::current().pasteboard;
    pasteboard.clearContents();
    pasteboard.setString(SupportInfo::current());
    // Set before the refresh, which picks the title from this flag.
    copied_ = true;
    refreshCopyLink();
    // Each copy's own reset: a later copy does not move an earlier one.
    std::weak_ptr<bool> alive = alive_;
    // With copies at 0 s and 1.5 s, the link turns back at 2 s and the reset at 3.5 s changes
    // nothing. The token is tested before any member is touched, as the page may be gone by then.
    Platform::current().mainLoop.asyncAfter(AboutPage::kCopiedDuration, [this, alive] {
        if (!alive.lock()) return;
        copied_ = false;
        refreshCopyLink();
    });
}

void AboutView::openWebsite() { Platform::current().workspace.open(AboutPage::website()); }

// The action is reported before presentSheet() looks for an open sheet, so a call while the guide
// is already showing is reported too. openReport() works the same way.
void AboutView::openGuide() {
    AnalyticsService::shared().action(AnalyticsName::helpOpened, AnalyticsAction::guide, AnalyticsOutcome::none);
    presentSheet(guideSheet_, new GuideSheet(this));
}

void AboutView::openReport() {
    AnalyticsService::shared().action(AnalyticsName::helpOpened, AnalyticsAction::report, AnalyticsOutcome::none);
    presentSheet(reportSheet_, new ReportProblemView(this));
}

void AboutView::openFeedback() {
    // Tested before anything is built, as this dialog does not go through presentSheet().
    if (feedbackSheet_) return;
    auto* sheet = new SendFeedbackView(window());
    // The dialog's parent is the window, not this page, so it frees itself on closing and may
    // outlive the page.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    feedbackSheet_ = sheet;
    // Closing clears the flag at once; the sheet itself goes on the next turn of the event loop.
    std::weak_ptr<bool> alive = alive_;
    // The connection ends with the page's QObject part, which is destroyed after its members. The
    // token covers the time between, when feedbackSheet_ is no longer there to write to.
    connect(sheet, &QDialog::finished, this, [this, alive] {
        if (alive.lock()) feedbackSheet_ = nullptr;
    });
    // Returns at once instead of waiting for the dialog to close, so the pointer and the handler
    // have to be set up before it.
    sheet->open();
}

void AboutView::openConnectionCheck() { presentSheet(connectionSheet_, new ConnectionCheckSheet(this)); }

// Takes over the sheet in either case: it is shown or deleted. The slot has to be a member of the
// page, because the closing callback keeps a reference to it long after this call returns.
void AboutView::presentSheet(QPointer<SupportSheet>& slot, SupportSheet* sheet) {
    if (slot) {
        // Already shown: the new one is not needed.
        delete sheet;
        return;
    }
    slot = sheet;
    // Closing clears the flag at once; the sheet itself goes on the next turn of the event loop.
    std::weak_ptr<bool> alive = alive_;
    sheet->closed = [alive, &slot] {
        // The token is tested first because the slot itself lies inside the page.
        if (alive.lock()) slot = nullptr;
    };
    // Comes last, so that a sheet closed straight away already finds its slot and callback in
    // place.
    sheet->present();
}

// The pointer may have been aimed at the banner while the page was hidden, so the target is looked
// at again on each showing.
void AboutView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scrollToPointerTarget();
}

void AboutView::scrollToPointerTarget() {
    const auto target = SettingsPointer::shared().target.get();
    // isVisibleTo() asks whether the banner would show along with the page, so this also passes
    // while the page itself is hidden. A banner hidden for want of an issue leaves the scroll
    // position alone.
    if (target != SettingsDestination::Target::connectionBanner || !bannerFrame_->isVisibleTo(this)) return;
    // Laid out first, so the banner's place is known.
    if (auto* ground = scroll_->widget(); ground && ground->layout()) ground->layout()->activate();
    // Measured in the ground's coordinates, which do not depend on the current scroll position.
    const int centre = bannerFrame_->mapTo(scroll_->widget(), bannerFrame_->rect().center()).y();
    auto* bar = scroll_->verticalScrollBar();
    // Puts the banner's centre in the middle of the viewport as far as the range allows: centre
    // 700 in a viewport 400 high asks for 500, and a bar that ends at 450 stops there.
    bar->setValue(std::clamp(centre - scroll_->viewport()->height() / 2, bar->minimum(), bar->maximum()));
}

}  // namespace kestrune
