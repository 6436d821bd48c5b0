/*
 * Shows the state of the Lightroom plug-in as a settings card and lets the user act on it.
 * PluginCardState::make turns the autopilot's snapshot and guidance into plain texts and flags,
 * and refresh() copies those onto the widgets. Clicks go the other way: a button hands the action
 * held in the current state to the autopilot. A change notice from the autopilot schedules another
 * refresh, which closes the loop. The widgets are built once in the constructor; later refreshes
 * only change their texts and visibility.
 */
#include "Kestrune/Settings/PluginSettingsSection.hpp"

#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Kestrune/Interface/SmallSpinner.hpp"
#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Setup/SettingsPointerOutline.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Platform/Platform.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;

// Starts with a space because it is appended to a detail that already ends in a full stop.
constexpr const char* kClosingSentence =
    " Lightroom has to close for a moment while Kestrune puts it in place, then it opens again.";

// A string_view need not end in a null character, so its size is passed along.
QString buttonTitle(FirstRunAction action) {
    const std::string_view text = label(action);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The mark is only painted, so the accessible name is what tells a screen reader about it. The
// 16-point symbol is inset by 1 on each side of the 18-point widget.
class GreenCheck final : public QWidget {
public:
    explicit GreenCheck(QWidget* parent) : QWidget(parent) {
        setFixedSize(18, 18);
        setAccessibleName("Installed");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcons::paint(painter, "checkmark.circle.fill", QRectF(1, 1, 16, 16), QColor(52, 199, 89), false);
    }
};

}  // namespace

// Works from its two arguments alone, so equal inputs give equal cards. The snapshot decides
// first: most issues return a finished state from the switch, and guidance is consulted only for a
// missing or outdated plug-in.
PluginCardState PluginCardState::make(const std::optional<ConnectionSnapshot>& snapshot,
                                      const FirstRunGuidance& guidance) {
    PluginCardState state;
    // No snapshot means that no check has finished yet, so the card shows a spinner and offers no
    // button.
    if (!snapshot) {
        state.title = "Checking\u2026";
        state.busy = true;
        return state;
    }
    const auto& lightroom = snapshot->lightroomVersion;
    const auto& plugin = snapshot->pluginVersion;
    const auto& required = snapshot->requiredPluginVersion;
    const Issue issue = snapshot->issue();
    switch (issue) {
        case Issue::lightroomMissing:
            state.title = "Lightroom Classic was not found";
            state.detail = "Install Lightroom Classic 13.3 or newer. Kestrune puts its plug-in in place as soon as it can.";
            state.action = FirstRunAction::getLightroom;
            return state;
        case Issue::unsupportedLightroom:
            state.title = "Lightroom Classic is too old";
            state.detail = "Kestrune needs Lightroom Classic 13.3 or newer. You have " +
                           lightroom.value_or("an older version") + ".";
            state.action = FirstRunAction::openCreativeCloud;
            return state;
        case Issue::bundleUnavailable:
            state.title = "This copy of Kestrune has no plug-in";
            state.detail = "The app is damaged or incomplete. Download Kestrune again.";
            state.action = FirstRunAction::downloadApp;
            return state;
        case Issue::pluginNewer:
            state.title = "A newer plug-in is installed";
            state.detail = "Plug-in " + plugin.value_or("") + " is newer than this Kestrune (" + required.value_or("") +
                           "). Update Kestrune.";
            state.action = FirstRunAction::checkForUpdates;
            return state;
        // The plug-in itself is in place in these four cases. A closed Lightroom or a missing
        // permission does not make this card unhealthy.
        case Issue::lightroomClosed:
        case Issue::permissionMissing:
        case Issue::waitingForPlugin:
        case Issue::ready:
            state.title = "The plug-in is installed";
            // The installed version comes first and the required one stands in when it is unknown:
            // an installed "1.4" reads "Version 1.4."
            state.detail = "Version " + (plugin ? *plugin : required.value_or("")) + ".";
            state.healthy = true;
            return state;
        // This case and the next leave the switch with break, so their texts are defaults that the
        // guidance below may replace.
        case Issue::pluginMissing:
            state.title = "The plug-in is not installed";
            state.detail = "Kestrune works in Lightroom through its plug-in.";
            break;
        case Issue::pluginOutdated:
            state.title = "The plug-in needs an update";
            state.detail = "Installed " + plugin.value_or("an old version") + ", this Kestrune needs " +
                           required.value_or("the current one") + ".";
            break;
    }
    // A missing or outdated plug-in: setup's guidance decides the rest.
    switch (guidance.level) {
        case FirstRunGuidance::Level::attention:
            state.title = guidance.title;
            state.detail = guidance.detail;
            state.action = guidance.primary;
            state.cancel = guidance.secondary;
            break;
        // No action is set while setup works, so the primary button is hidden and only the spinner
        // and a possible second button show.
        case FirstRunGuidance::Level::working:
            state.title = guidance.title;
            state.detail = guidance.detail;
            state.busy = true;
            state.cancel = guidance.secondary;
            break;
        default:
            // The guidance has nothing to say here, so the texts from the switch stay. A running
            // Lightroom adds the warning that it will close, and the button then closes it before
            // installing; otherwise the install can start directly.
            if (snapshot->lightroomRunning) {
                state.detail += kClosingSentence;
                state.action = FirstRunAction::closeLightroomAndInstall;
            } else {
                state.action = FirstRunAction::installNow;
            }
            break;
    }
    return state;
}

// Works on the path text only, so the folder need not exist and symbolic links are not resolved.
// With support "/home/me/data" and home "/home/me/", the result is
// "~/data/Adobe/Lightroom/Modules".
std::string PluginSettingsSection::folderText(const std::filesystem::path& support, const std::filesystem::path& home) {
    const std::filesystem::path folder =
        (support / "Adobe" / "Lightroom" / "Modules" / "Kestrune.lrplugin").parent_path();
    const std::string text = folder.lexically_normal().string();
    // Trailing slashes are dropped before the comparison, but one character is kept, so a home of
    // "/" stays "/" and the path is then shown in full.
    std::string prefix = home.lexically_normal().string();
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    // The slash after the prefix makes the match end at a folder name: home "/home/me" does not
    // shorten "/home/me2/data". An empty home shortens nothing.
    if (!prefix.empty() && (text == prefix || text.rfind(prefix + "/", 0) == 0)) return "~" + text.substr(prefix.size());
    return text;
}

// The autopilot is kept by reference and must outlive this section.
PluginSettingsSection::PluginSettingsSection(FirstRunAutopilot& autopilot, QWidget* parent)
    : QWidget(parent), autopilot_(autopilot) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new SettingsCard("puzzlepiece.extension.fill", QColor(175, 82, 222), kTitle, std::nullopt, this);
    outer->addWidget(card);

    stateRow_ = new SettingsRow("", "", card);
    spinner_ = new SmallSpinner(stateRow_);
    cancel_ = new QPushButton(stateRow_);
    action_ = new QPushButton(stateRow_);
    check_ = new GreenCheck(stateRow_);
    auto* controls = new QWidget(stateRow_);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The order of this list is the order on screen from left to right, with the second button
    // before the primary one.
    for (QWidget* control : {spinner_, static_cast<QWidget*>(cancel_), static_cast<QWidget*>(action_), check_}) {
        control->setParent(controls);
        row->addWidget(control, 0, Qt::AlignVCenter);
    }
    stateRow_->trailing()->addWidget(controls);
    // The primary action is the control the settings pointer outlines for the plug-in.
    new SettingsPointerOutline(action_, SettingsDestination::Target::plugin);
    // The handlers read state_ at the moment of the click, so they are connected once and still
    // follow what the last refresh drew.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (state_.cancel) autopilot_.perform(*state_.cancel);
    });
    connect(action_, &QPushButton::clicked, this, [this] {
        if (state_.action) autopilot_.perform(*state_.action);
    });
    card->content()->addWidget(stateRow_);
    card->content()->addWidget(new SettingsRowDivider(card));

    const auto& platform = Platform::current();
    // The folder text is set only here; refresh() does not touch this row.
    folderRow_ = new SettingsRow("Plug-in folder", folderText(PluginInstaller::bundled().support, platform.home.home),
                                 card);
    showFolder_ = new QPushButton(kShowFolder, folderRow_);
    folderRow_->trailing()->addWidget(showFolder_);
    connect(showFolder_, &QPushButton::clicked, this, [this] {
        auto& environment = autopilot_.env;
        // Both callbacks have to be set before the folder is revealed; the check after it runs
        // either way.
        if (environment.pluginFolder && environment.reveal) environment.reveal(environment.pluginFolder());
        autopilot_.tick(true);
    });
    card->content()->addWidget(folderRow_);

    // Published values are stored after this notice: draw on the next turn.
    subscription_ = autopilot_.objectWillChange().subscribe([this] { refresher_.schedule(); });
    // Fills the row at once, since the subscription draws only after a later change.
    refresh();
}

// Replaces the whole state first, so the texts, the visible controls and the click handlers all
// use the same one. Hidden controls take no room in the row's layout, and the remaining ones close
// up.
void PluginSettingsSection::refresh() {
    state_ = PluginCardState::make(autopilot_.snapshot.get(), autopilot_.guidance.get());
    stateRow_->titleLabel()->setText(QString::fromStdString(state_.title));
    stateRow_->setDetail(state_.detail);
    spinner_->setVisible(state_.busy);
    cancel_->setVisible(state_.cancel.has_value());
    if (state_.cancel) cancel_->setText(buttonTitle(*state_.cancel));
    // An action in the state is not enough: the autopilot must also offer it at this moment, or
    // the card shows its texts without the button.
    action_->setVisible(state_.action && autopilot_.offers(*state_.action));
    if (state_.action) action_->setText(buttonTitle(*state_.action));
    check_->setVisible(state_.healthy);
}

void PluginSettingsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A fresh check each time the card comes on screen.
    autopilot_.tick(true);
    // Draws what is known now instead of waiting for the refresh on the next turn.
    refresh();
}

}  // namespace kestrune
