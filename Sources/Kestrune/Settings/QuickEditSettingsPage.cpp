/*
 * Builds a settings page with a sidebar of four edits and one card per edit, of which only the
 * selected one is visible. build() creates the widgets once; after that refresh() copies the
 * current state of the three correction services, the stored brush switches and the brush keys
 * into them. A click writes to a service or to the user defaults. Changes made elsewhere come back
 * through the service subscriptions and the defaults observer, and both paths end in refresh().
 * While the page is shown, a repeating timer also asks the services whether their module is
 * available.
 */
#include "Kestrune/Settings/QuickEditSettingsPage.hpp"
#include "Kestrune/Keyboard/CorrectionPreferencePolicy.hpp"

#include "CorrectionCore/ScrubDoubleTapPreference.hpp"
#include "CorrectionFeature/EmbeddedCorrectionControl.hpp"
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Kestrune/Interface/TextTint.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Foundation/SettingsWindowState.hpp"
#include "Kestrune/Tour/LoopingScene.hpp"
#include "Kestrune/Tour/QuickScene.hpp"
#include "Platform/Platform.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <functional>
#include <map>

namespace kestrune {
namespace {

// Keyed by the ids of functions(). Callers look up with at(), which throws for an absent id, so a
// new edit needs a colour here before its button and card can be built.
const std::map<std::string, QColor>& tints() {
    static const std::map<std::string, QColor> table{{"exposure", QColor(255, 149, 0)},
                                                     {"whiteBalance", QColor(50, 173, 230)},
                                                     {"crop", QColor(52, 199, 89)},
                                                     {"brush", QColor(255, 45, 85)}};
    return table;
}

// The card's looping picture: 288 by 124 on a faint rounded ground, drawn 1.4 times as large.
class QuickEditIllustration final : public LoopingScene {
public:
    static constexpr double kScale = 1.4;
    QuickEditIllustration(QuickScene::Kind kind, QWidget* parent)
        : LoopingScene(QuickScene{kind, std::nullopt}.scene(), parent) {
        // Adding 0.5 before the cast rounds to the nearest pixel: 288 * 1.4 = 403.2 gives 403, and
        // 124 * 1.4 = 173.6 gives 174, where a bare cast would give 173.
        setFixedSize(static_cast<int>(TourScene::kWidth * kScale + 0.5), static_cast<int>(TourScene::kHeight * kScale + 0.5));
        setAccessibleName(QString());
    }

protected:
    void paintScene(QPainter& painter, double t, double opacity) override {
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling comes first, so the ground, its corner radius of 10 and the scene itself are all
        // given in unscaled scene units.
        painter.scale(kScale, kScale);
        QPainterPath ground;
        ground.addRoundedRect(QRectF(0, 0, TourScene::kWidth, TourScene::kHeight), 10, 10);
        QColor fill = palette().color(QPalette::WindowText);
        // The ground is the text colour at 6 percent, so it follows the palette instead of being a
        // fixed grey.
        fill.setAlphaF(0.06f);
        painter.fillPath(ground, fill);
        // The clip is set after the ground is filled and before the base class draws, which keeps
        // moving parts of the scene inside the rounded corners.
        painter.setClipPath(ground);
        LoopingScene::paintScene(painter, t, opacity);
    }
};

}  // namespace

// The sidebar's pieces have a namespace of their own rather than an unnamed one: the page's
// entries, which every unit may know, hold its buttons.
namespace QuickEditSidebar {

// The sidebar's dot: green when the edit is on, faint grey when off; read as "On" or "Off".
class StateDot final : public QWidget {
public:
    explicit StateDot(QWidget* parent) : QWidget(parent) { setFixedSize(7, 7); }
    // Changes the drawn state and the accessible name together, so a screen reader and the colour
    // cannot disagree. The name is first set by the first call, which the page makes from
    // refresh().
    void setOn(bool on) {
        on_ = on;
        setAccessibleName(on ? "On" : "Off");
        update();
    }
    bool isOn() const { return on_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = on_ ? QColor(52, 199, 89) : palette().color(QPalette::WindowText);
        // The two factors multiply to an opacity of 0.21 on the text colour. The green of the on
        // state stays opaque.
        if (!on_) colour.setAlphaF(0.35f * 0.6f);
        painter.setBrush(colour);
        // Without a pen the ellipse has no outline, so the whole 7 by 7 area shows the fill
        // colour.
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(rect());
    }

private:
    bool on_ = false;
};

// A sidebar entry made of an icon, a name and a state dot laid out inside a push button. Its
// paintEvent does not call the base class, so the button's usual frame, text and checked look are
// absent, and the selection and focus marks have to be drawn here.
class SidebarButton final : public QPushButton {
public:
    SidebarButton(const QuickEditSettingsPage::Function& function, QWidget* parent) : QPushButton(parent) {
        setFlat(true);
        // A checkable button flips its own state on a click, so clicking the selected entry would
        // uncheck it. The page's click handler ends in refresh(), which sets the checked state
        // again from the selection.
        setCheckable(true);
        // The visible name is a child label and the button has no text of its own, so assistive
        // tools get the name from here.
        setAccessibleName(function.name);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(38);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(9, 7, 9, 7);
        row->setSpacing(9);
        row->addWidget(new SettingsCardIcon(function.symbol, tints().at(function.id), this));
        auto* name = new QLabel(function.name, this);
        row->addWidget(name);
        row->addStretch(1);
        dot = new StateDot(this);
        row->addWidget(dot, 0, Qt::AlignVCenter);
    }
    // Owned by the button as its Qt parent; the page reaches it directly to switch it in
    // refresh().
    StateDot* dot;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            QColor fill(0, 122, 255);
            fill.setAlphaF(0.18f);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(shape, fill);
        }
        if (hasFocus()) {
            painter.setPen(QPen(QColor(0, 122, 255, 150), 1.5));
            // The 1 pixel inset leaves room for the 1.5 wide pen, which reaches 0.75 to each side
            // of the path, so the ring is not cut off at the widget's edge.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
    }
};

}  // namespace QuickEditSidebar

namespace {

// Creates the line without text. refresh() later fills it with the service's message and hides it
// while that message is empty.
QLabel* statusLabel(QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setWordWrap(true);
    line->setFont(ViewFonts::caption());
    TextTint::apply(line, 0.55);
    line->setContentsMargins(0, 0, 0, 10);
    return line;
}

bool stored(const char* key) { return UserDefaults::standard().boolean(key); }

}  // namespace

// Ties together what belongs to one edit, so refresh() and the lookups can walk a single list. The
// pointers do not own anything: the widgets belong to their Qt parents, and the services are
// shared objects.
struct QuickEditSettingsPage::Entry {
    std::string id;
    CorrectionService* service = nullptr;  // none for the brush
    QuickEditSidebar::SidebarButton* button = nullptr;
    SettingsCard* card = nullptr;
    QCheckBox* toggle = nullptr;
    QLabel* status = nullptr;
};

// The order is also the order of the sidebar, and build() pairs each row by index with its own
// arrays of services and scene kinds. Moving or adding a row here means changing both arrays in
// the same way.
const std::array<QuickEditSettingsPage::Function, 4>& QuickEditSettingsPage::functions() {
    static const std::array<Function, 4> table{{
        {"exposure", "sun.max.fill", "Exposure", "Hold the key and move the mouse sideways."},
        {"whiteBalance", "thermometer.medium", "White balance", "Temperature sideways, tint up and down."},
        {"crop", "level", "Straighten",
         "Hold the key and move the mouse to level the horizon; the crop frame follows. For other crops, use "
         "Lightroom's Crop tool."},
        {"brush", "paintbrush.pointed.fill", "Brush",
         "Hold a key over the photo and move the mouse sideways: one key for the size, the other for the feather. "
         "Masking Brush, Remove, Heal and Clone."},
    }};
    return table;
}

// Comparison is exact, including case. Callers can rely on the result being one of the four ids,
// so an unknown focus still leads to a card that exists.
std::string QuickEditSettingsPage::normalized(const std::string& focus) {
    if (focus == "brushSize" || focus == "brushFeather") return "brush";
    if (focus == "exposure" || focus == "whiteBalance" || focus == "crop" || focus == "brush") return focus;
    return "exposure";
}

// The order matters: the keys are read before build(), which puts their labels into the brush
// card, and the selection is set before refresh(), which decides from it which card is visible.
// Observers are added once the widgets exist, because their handlers draw into them.
QuickEditSettingsPage::QuickEditSettingsPage(std::string focus, QWidget* parent)
    : QWidget(parent), focus_(std::move(focus)), self_(std::make_shared<QuickEditSettingsPage*>(this)) {
    const auto& defaults = UserDefaults::standard();
    sizeKey_ = CorrectionPreferencePolicy::brushKey(defaults, false);
    featherKey_ = CorrectionPreferencePolicy::brushKey(defaults, true);
    // These two remember the last switch values seen, so followDefaults() can tell a real change
    // of a brush switch from a change to some other default.
    brushSizeOn_ = stored(kBrushSizeEnabledKey);
    brushFeatherOn_ = stored(kBrushFeatherEnabledKey);
    selected_ = normalized(focus_);
    build();
    // self_ holds the page's address but does not own the page. Once the member is destroyed,
    // lock() fails and a notification or timer call that arrives late does nothing instead of
    // touching a deleted page.
    std::weak_ptr<QuickEditSettingsPage*> weak = self_;
    observers_.push_back(Platform::current().notifications.addObserver(
        kUserDefaultsDidChangeNotification, nullptr, DeliveryQueue::main, [weak](const Notification&) {
            if (auto self = weak.lock()) (*self)->followDefaults();
        }));
    // The services announce a change before they store it: draw on the next turn.
    for (auto* service : {&CorrectionService::shared(), &CorrectionService::whiteBalance(), &CorrectionService::crop()}) {
        // Several announcements go through the one refresher_ member. observers_ is declared after
        // it and is therefore destroyed before it, so the handles go first.
        observers_.push_back(service->objectWillChange().subscribe([this] { refresher_.schedule(); }));
    }
    refresh();
}

QuickEditSettingsPage::~QuickEditSettingsPage() {
    // The timer exists only between a show and a hide, so a page destroyed while hidden has
    // nothing to cancel.
    if (refresh_) refresh_->cancel();
}

// Meant to run once, from the constructor: it appends to entries_, keyRows_ and optionRows_
// without clearing them, so a second run would duplicate every row.
void QuickEditSettingsPage::build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* sidebar = new QWidget(this);
    // The 24 covers the two side margins of 12, which leaves 190 for the buttons.
    sidebar->setFixedWidth(190 + 24);
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(12, 12, 12, 12);
    side->setSpacing(2);
    row->addWidget(sidebar);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    row->addWidget(divider);
    auto* area = new QWidget(this);
    // The stretch of 1 gives the card area all extra width; the sidebar keeps its fixed width.
    row->addWidget(area, 1);
    auto* column = settingsPageColumn(area);

    // The connection card, due while any of the three services lacks the module.
    auto* connection = new SettingsCard("exclamationmark.triangle.fill", QColor(255, 149, 0), "Connection", std::nullopt, area);
    auto* connectionRow = new SettingsRow("The correction is part of the Kestrune plug-in",
                                          "Close Lightroom and update the connection.", connection);
    updateConnection_ = new QPushButton("Update connection\u2026", connectionRow);
    connectionRow->trailing()->addWidget(updateConnection_);
    connect(updateConnection_, &QPushButton::clicked, this, [] { CorrectionService::shared().installModule(); });
    connection->content()->addWidget(connectionRow);
    column->addWidget(connection);
    connection_ = connection;

    // Index i here, in kinds and in functions() must mean the same edit. The null for the brush is
    // what later selects setBrushEnabled() and leaves out the status line.
    CorrectionService* services[] = {&CorrectionService::shared(), &CorrectionService::whiteBalance(),
                                     &CorrectionService::crop(), nullptr};
    const QuickScene::Kind kinds[] = {QuickScene::Kind::exposure, QuickScene::Kind::whiteBalance,
                                      QuickScene::Kind::crop, QuickScene::Kind::brush};
    for (std::size_t i = 0; i < functions().size(); ++i) {
        const Function& function = functions()[i];
        auto entry = std::make_unique<Entry>();
        entry->id = function.id;
        entry->service = services[i];
        entry->button = new QuickEditSidebar::SidebarButton(function, sidebar);
        side->addWidget(entry->button);
        // A copy as std::string, so the click handler holds its own text and does not refer to a
        // loop variable that is gone when the click comes.
        const std::string id = function.id;
        connect(entry->button, &QPushButton::clicked, this, [this, id] { select(id); });

        auto* card = new SettingsCard(function.symbol, tints().at(id), function.name, std::string(function.help), area);
        entry->card = card;
        entry->toggle = new QCheckBox(card);
        entry->toggle->setAccessibleName(id == "brush" ? "Brush" : function.name);
        card->setAccessory(entry->toggle);
        CorrectionService* service = entry->service;
        // Listens to clicked, not toggled: setChecked() does not emit clicked, so drawing the
        // state in refresh() cannot write it back to a service.
        connect(entry->toggle, &QCheckBox::clicked, this, [this, service](bool on) {
            if (service) {
                service->setEnabled(on);
            } else {
                setBrushEnabled(on);
            }
            // Reads the state back after the write, so the box and the sidebar dot show what the
            // service reports and not merely what was clicked.
            refresh();
        });

        auto* picture = new QuickEditIllustration(kinds[i], card);
        auto* pictureRow = new QHBoxLayout();
        pictureRow->setContentsMargins(0, 12, 0, 12);
        pictureRow->addStretch(1);
        pictureRow->addWidget(picture);
        pictureRow->addStretch(1);
        card->content()->addLayout(pictureRow);
        card->content()->addWidget(new SettingsRowDivider(card));

        // Captures by reference and is used only within this pass of the loop. The mode id becomes
        // the row's object name, by which keyRow() finds it again; it is not the edit's id, as
        // white balance uses "wb" and straighten uses "cropHold".
        auto addKey = [&](const std::string& title, const std::string& label, const std::string& modeID) {
            auto* key = new SettingsKeyRow(title, label, modeID, card);
            key->setObjectName(QString::fromStdString(modeID));
            keyRows_.push_back(key);
            card->content()->addWidget(key);
        };
        // Puts a divider above every option, so callers add none themselves. The getter and setter
        // are moved into the row and run long after this call, so they must not capture locals of
        // the loop by reference.
        auto addOption = [&](const std::string& title, const std::string& detail, std::function<bool()> get,
                             std::function<void(bool)> set) {
            card->content()->addWidget(new SettingsRowDivider(card));
            auto* option = new SettingsSwitchRow(title, detail, std::move(get), std::move(set), card);
            optionRows_.push_back(option);
            card->content()->addWidget(option);
        };
        const char* doubleTitle = "Lock with a double press";
        const char* doubleDetail = "Two quick presses lock the mode. Esc or another double press ends it.";
        if (id == "exposure") {
            addKey("Key", service->activationKey.get().label(), "exposure");
            // The double press settings are plain stored switches, read and written in the
            // defaults without going through the service.
            addOption(doubleTitle, doubleDetail, [] { return stored(ScrubDoubleTapPreference::exposureKey); },
                      [](bool on) { UserDefaults::standard().set(ScrubDoubleTapPreference::exposureKey, on); });
        } else if (id == "whiteBalance") {
            addKey("Key", service->activationKey.get().label(), "wb");
            addOption(doubleTitle, doubleDetail, [] { return stored(ScrubDoubleTapPreference::whiteBalanceKey); },
                      [](bool on) { UserDefaults::standard().set(ScrubDoubleTapPreference::whiteBalanceKey, on); });
            addOption("Temperature and tint by direction",
                      "Off: temperature only, sideways. On: the first move picks temperature (sideways) or tint (up "
                      "and down).",
                      [service] { return service->crossMode(); }, [service](bool on) { service->setCrossMode(on); });
        } else if (id == "crop") {
            addKey("Key", service->activationKey.get().label(), "cropHold");
            addOption("Enter and exit with a tap", "Off: hold the key. On: one press turns the mode on, the next one turns it off.",
                      [service] { return service->cropToggleKey(); },
                      [this, service](bool on) {
                          service->setCropToggleKey(on);
                          refresh();
                      });
            // Divider, row and button are kept in members since refresh() shows or hides the first
            // two together and enables the button.
            lockedDivider_ = new SettingsRowDivider(card);
            card->content()->addWidget(lockedDivider_);
            auto* locked = new SettingsRow("Locked mode", "", card);
            lockedButton_ = new QPushButton("Turn on or off", locked);
            locked->trailing()->addWidget(lockedButton_);
            connect(lockedButton_, &QPushButton::clicked, this, [service] { service->engine().toggleLockedMode(); });
            card->content()->addWidget(locked);
            lockedRow_ = locked;
        } else {
            // service is null in this branch, so the labels come from the page's own copies of the
            // brush keys.
            addKey("Size", sizeKey_.label(), "size");
            card->content()->addWidget(new SettingsRowDivider(card));
            addKey("Feather", featherKey_.label(), "feather");
        }
        // The brush gets no status line, so statusLine("brush") returns null and refresh() has to
        // test for it.
        if (service) {
            entry->status = statusLabel(card);
            card->content()->addWidget(entry->status);
        }
        // All four cards share one column. Hidden widgets take no room in a layout, so the
        // selected card sits at the top.
        column->addWidget(card);
        entries_.push_back(std::move(entry));
    }
    side->addStretch(1);
    column->addStretch(1);
}

// Stores the request as given, and showEvent() goes back to it. A click in the sidebar changes
// only selected_, so that choice lasts until the page is shown again.
void QuickEditSettingsPage::setFocus(const std::string& focus) {
    focus_ = focus;
    select(normalized(focus));
}

// Also the click handler of the sidebar. An id outside the four selects "exposure", so exactly one
// card stays visible.
void QuickEditSettingsPage::select(const std::string& id) {
    selected_ = normalized(id);
    refresh();
}

// Anything other than the three service ids is answered with the brush state, so an unknown id
// gives no error.
bool QuickEditSettingsPage::isOn(const std::string& id) const {
    if (id == "exposure") return CorrectionService::shared().enabled.get();
    if (id == "whiteBalance") return CorrectionService::whiteBalance().enabled.get();
    if (id == "crop") return CorrectionService::crop().enabled.get();
    return brushEnabled();
}

// One scrub is enough: with size off and feather on the edit counts as on. Switching the card off
// then clears both.
bool QuickEditSettingsPage::brushEnabled() const {
    return stored(kBrushSizeEnabledKey) || stored(kBrushFeatherEnabledKey);
}

void QuickEditSettingsPage::setBrushEnabled(bool on) {
    // The switch writes both stored switches, so both scrubs start over, also the one whose
    // switch already had that value.
    brushSizeOn_ = on;
    brushFeatherOn_ = on;
    // The remembered values are updated before this write, so when the change notification reaches
    // followDefaults() it finds no difference and does not invalidate the scrubs a second time.
    UserDefaults::standard().setMany({{kBrushSizeEnabledKey, on}, {kBrushFeatherEnabledKey, on}});
    BrushSizeScrubController::shared().invalidate("invalidate");
    BrushSizeScrubController::feather().invalidate("invalidate");
    refresh();
}

// isHidden() tells whether the card itself was hidden. isVisible() would also be false whenever
// the page is not on screen, which is a different question.
bool QuickEditSettingsPage::connectionCardShown() const { return connection_ && !connection_->isHidden(); }

// This and the next three lookups walk entries_ and compare the id exactly, without normalized(),
// so "brushSize" finds nothing and gives null.
QAbstractButton* QuickEditSettingsPage::sidebarButton(const std::string& id) const {
    for (const auto& entry : entries_) {
        if (entry->id == id) return entry->button;
    }
    return nullptr;
}

SettingsCard* QuickEditSettingsPage::card(const std::string& id) const {
    for (const auto& entry : entries_) {
        if (entry->id == id) return entry->card;
    }
    return nullptr;
}

QCheckBox* QuickEditSettingsPage::cardSwitch(const std::string& id) const {
    for (const auto& entry : entries_) {
        if (entry->id == id) return entry->toggle;
    }
    return nullptr;
}

QLabel* QuickEditSettingsPage::statusLine(const std::string& id) const {
    for (const auto& entry : entries_) {
        if (entry->id == id) return entry->status;
    }
    return nullptr;
}

// Takes a mode id such as "wb" or "size", not an edit's id, and gives null when no row carries it.
SettingsKeyRow* QuickEditSettingsPage::keyRow(const std::string& modeID) const {
    for (auto* row : keyRows_) {
        if (row->objectName().toStdString() == modeID) return row;
    }
    return nullptr;
}

// Searches only the selected card, since exposure and white balance both have an option titled
// "Lock with a double press". Select the edit first; the same title can give another row, or null,
// after the selection changes.
SettingsSwitchRow* QuickEditSettingsPage::optionRow(const std::string& title) const {
    for (auto* row : optionRows_) {
        if (row->titleLabel()->text().toStdString() == title && row->parentWidget() == card(selected_)) return row;
    }
    return nullptr;
}

// Redraws everything from the current state and stores nothing, so it may be called as often as
// needed. It uses the connection card and the locked mode widgets without a null test and
// therefore requires a finished build().
void QuickEditSettingsPage::refresh() {
    auto& exposure = CorrectionService::shared();
    auto& whiteBalance = CorrectionService::whiteBalance();
    auto& crop = CorrectionService::crop();
    // One missing module is enough to show the warning: with exposure and white balance ready but
    // crop not, the card appears.
    const bool moduleEverywhere =
        exposure.moduleAvailable.get() && whiteBalance.moduleAvailable.get() && crop.moduleAvailable.get();
    connection_->setVisible(!moduleEverywhere);
    for (const auto& entry : entries_) {
        entry->button->setChecked(entry->id == selected_);
        entry->button->dot->setOn(isOn(entry->id));
        entry->card->setVisible(entry->id == selected_);
        // Keeps setChecked() from sending any signal, so drawing the state is never mistaken for a
        // user's change.
        QSignalBlocker blocker(entry->toggle);
        entry->toggle->setChecked(entry->service ? entry->service->enabled.get() : brushEnabled());
        if (entry->status) {
            const std::string& message = entry->service->message.get();
            entry->status->setText(QString::fromStdString(message));
            // Hiding an empty line also removes the space its margin and height would take in the
            // card.
            entry->status->setVisible(!message.empty());
        }
    }
    if (auto* row = keyRow("exposure")) row->setLabel(exposure.activationKey.get().label());
    if (auto* row = keyRow("wb")) row->setLabel(whiteBalance.activationKey.get().label());
    if (auto* row = keyRow("cropHold")) row->setLabel(crop.activationKey.get().label());
    if (auto* row = keyRow("size")) row->setLabel(sizeKey_.label());
    if (auto* row = keyRow("feather")) row->setLabel(featherKey_.label());
    for (auto* row : optionRows_) row->refresh();
    const bool toggleMode = crop.cropToggleKey();
    lockedDivider_->setVisible(toggleMode);
    lockedRow_->setVisible(toggleMode);
    // Independent of the visibility above: with tap mode on but straighten switched off, the row
    // is shown and its button is greyed out.
    lockedButton_->setEnabled(crop.enabled.get());
}

// Runs for any change of the defaults, so it first finds out what concerns the brush. If only the
// size switch went from on to off, only the size scrub is invalidated and the feather scrub
// carries on undisturbed.
void QuickEditSettingsPage::followDefaults() {
    const auto& defaults = UserDefaults::standard();
    const bool size = stored(kBrushSizeEnabledKey);
    const bool feather = stored(kBrushFeatherEnabledKey);
    if (size != brushSizeOn_) {
        brushSizeOn_ = size;
        BrushSizeScrubController::shared().invalidate("invalidate");
    }
    if (feather != brushFeatherOn_) {
        brushFeatherOn_ = feather;
        BrushSizeScrubController::feather().invalidate("invalidate");
    }
    // The brush keys follow whoever recorded them (the shortcut editor, an import, a reset).
    const ScrubActivationKey newSize = CorrectionPreferencePolicy::brushKey(defaults, false);
    const ScrubActivationKey newFeather = CorrectionPreferencePolicy::brushKey(defaults, true);
    // Both copies must be current before refresh(), which takes the key labels from them and does
    // not read the defaults for those.
    if (!(newSize == sizeKey_)) sizeKey_ = newSize;
    if (!(newFeather == featherKey_)) featherKey_ = newFeather;
    refresh();
}

// Brings the page up to date each time it is shown: the requested edit is selected again, the
// services are started and asked for their module, and the repeated check begins.
void QuickEditSettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    selected_ = normalized(focus_);
    for (auto* service : {&CorrectionService::shared(), &CorrectionService::whiteBalance(), &CorrectionService::crop()}) {
        service->start();
        service->refreshAvailability();
    }
    // Guards against a second show without a hide in between, which would otherwise leave two
    // timers running.
    if (refresh_) refresh_->cancel();
    std::weak_ptr<QuickEditSettingsPage*> weak = self_;
    refresh_ = Platform::current().mainLoop.scheduleTimer(kRefreshInterval, true, RunLoopMode::common, [weak] {
        if (auto self = weak.lock()) (*self)->tick();
    });
    refresh();
}

void QuickEditSettingsPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (refresh_) refresh_->cancel();
    // An empty handle marks that no timer is running, which the tests in showEvent() and the
    // destructor rely on.
    refresh_.reset();
}

// Draws nothing itself; a redraw comes through the subscriptions made in the constructor. While
// the settings window is not visible the timer goes on but the check is skipped, so it resumes
// without being set up again.
void QuickEditSettingsPage::tick() {
    if (!SettingsWindowState::isVisible()) return;
    for (auto* service : {&CorrectionService::shared(), &CorrectionService::whiteBalance(), &CorrectionService::crop()}) {
        service->refreshAvailability();
    }
}

}  // namespace kestrune
