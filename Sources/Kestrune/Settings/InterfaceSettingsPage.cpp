/*
 * Builds a settings page of three cards whose controls read and write Boolean user defaults
 * directly, with no cached copy in between. A switch row gets a getter and a setter over its
 * stored value, while the two-segment picker writes widgetPrimaryRecorded on a click. Writes come
 * back through the defaults notification, which runs refresh, so a change made here and one made
 * elsewhere end on the same path. The page also refreshes once after it is built and again when it
 * is shown.
 */
#include "Kestrune/Settings/InterfaceSettingsPage.hpp"

#include "Kestrune/Interface/SettingsCards.hpp"
#include "Platform/Platform.hpp"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QPushButton>

namespace kestrune {

// The key is tested for presence first, because a stored false must win over a fallback of true.
bool InterfaceSettingsPage::read(const UserDefaults& defaults, Setting setting) {
    return defaults.contains(setting.key) ? defaults.boolean(setting.key) : setting.fallback;
}

// With neither key stored this is true || false, so on; with a stored false for the relative hint
// and the other key absent it is off.
bool InterfaceSettingsPage::showHints(const UserDefaults& defaults) {
    return read(defaults, relativeHint) || read(defaults, autoSyncHint);
}

// Both keys take the same value, so that showHints gives back what was written: a stored true left
// in autoSyncHint would keep the switch on after relativeHint went false.
void InterfaceSettingsPage::setShowHints(UserDefaults& defaults, bool on) {
    defaults.set(relativeHint.key, on);
    defaults.set(autoSyncHint.key, on);
}

InterfaceSettingsPage::InterfaceSettingsPage(QWidget* parent) : QWidget(parent) {
    auto* column = settingsPageColumn(this);
    // Pairs a getter and a setter for one key. The Setting is captured by value, since the
    // parameter is gone once binding returns, and the getter reads the store anew on each call.
    auto binding = [](Setting setting) {
        return std::make_pair([setting] { return read(UserDefaults::standard(), setting); },
                              [setting](bool on) { UserDefaults::standard().set(setting.key, on); });
    };

    auto* menuBar = new SettingsCard("menubar.rectangle", QColor(0, 122, 255), "Menu bar", std::nullopt, this);
    auto [iconGet, iconSet] = binding(showMenuBarIcon);
    switches_.push_back(new SettingsSwitchRow(
        "Show the Kestrune icon",
        "If you hide it, open Settings from Spotlight, Finder or the widget menu. Kestrune keeps working.", iconGet,
        iconSet, menuBar));
    menuBar->content()->addWidget(switches_.back());
    column->addWidget(menuBar);

    auto* widget = new SettingsCard("rectangle.on.rectangle", QColor(88, 86, 214), "Widget", std::nullopt, this);
    auto* mainButton =
        new SettingsRow("Main button", "Option-click does the other action. The icon shows the current one.", widget);
    auto* segments = new QWidget(mainButton);
    segments->setFixedWidth(230);
    segments->setAccessibleName("Main button");
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    allSettings_ = new QPushButton("All settings", segments);
    recorded_ = new QPushButton("Recorded edits", segments);
    picker_ = new QButtonGroup(segments);
    picker_->setExclusive(true);
    for (auto* segment : {allSettings_, recorded_}) {
        segment->setCheckable(true);
        segment->setFocusPolicy(Qt::StrongFocus);
        segmentRow->addWidget(segment, 1);
        picker_->addButton(segment);
    }
    // Both segments listen to clicked, not toggled: setChecked in refresh emits no clicked, so
    // showing a stored value does not write it back.
    connect(allSettings_, &QPushButton::clicked, this,
            [] { UserDefaults::standard().set(widgetPrimaryRecorded.key, false); });
    connect(recorded_, &QPushButton::clicked, this,
            [] { UserDefaults::standard().set(widgetPrimaryRecorded.key, true); });
    mainButton->trailing()->addWidget(segments);
    widget->content()->addWidget(mainButton);
    widget->content()->addWidget(new SettingsRowDivider(widget));
    auto [fadeGet, fadeSet] = binding(fadeWhileHolding);
    switches_.push_back(new SettingsSwitchRow("Fade while the mouse is held",
                                              "Holding the left button in Lightroom makes the widget more transparent "
                                              "while you work with sliders, brushes and gradients.",
                                              fadeGet, fadeSet, widget));
    widget->content()->addWidget(switches_.back());
    column->addWidget(widget);

    auto* hints = new SettingsCard("lightbulb", QColor(255, 149, 0), "Hints", std::nullopt, this);
    auto [highlightGet, highlightSet] = binding(highlight);
    switches_.push_back(new SettingsSwitchRow(
        "Highlight parameters",
        "Highlights the names that can be synced when you hover them. Settings move with Shift-click.", highlightGet,
        highlightSet, hints));
    hints->content()->addWidget(switches_.back());
    hints->content()->addWidget(new SettingsRowDivider(hints));
    // One row stands for two keys here, so it goes through showHints and setShowHints instead of
    // binding.
    switches_.push_back(new SettingsSwitchRow(
        "Show hints", "Shows the relative-adjustment banner and the temporary Auto Sync state.",
        [] { return showHints(UserDefaults::standard()); }, [](bool on) { setShowHints(UserDefaults::standard(), on); },
        hints));
    hints->content()->addWidget(switches_.back());
    column->addWidget(hints);
    column->addStretch(1);

    // A key changed elsewhere (a reset, an import) shows at once.
    defaultsObserver_ = Platform::current().notifications.addObserver(
        kUserDefaultsDidChangeNotification, nullptr, DeliveryQueue::main, [this](const Notification&) { refresh(); });
    refresh();
}

void InterfaceSettingsPage::refresh() {
    for (auto* row : switches_) row->refresh();
    const bool recorded = read(UserDefaults::standard(), widgetPrimaryRecorded);
    QSignalBlocker blocker(picker_);
    // Qt refuses to uncheck the checked button of an exclusive group. Going from true to false,
    // this call therefore changes nothing and the next one, by checking allSettings_, clears
    // recorded_; going to true, this call already clears the other.
    recorded_->setChecked(recorded);
    allSettings_->setChecked(!recorded);
}

void InterfaceSettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

}  // namespace kestrune
