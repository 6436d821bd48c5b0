#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Kestrune/Setup/FirstRunGuidance.hpp"
#include "Kestrune/Setup/FirstRunNotice.hpp"
#include "Kestrune/Setup/SetupFlow.hpp"
#include "Kestrune/Setup/SetupWindowModel.hpp"
#include "Kestrune/Setup/StatusPacer.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrune {

class FirstRunAutopilot;

// The setup window's content: the three steps in a sidebar and, beside them, the panel of the open
// step with the autopilot's guidance (kept on screen at least 1.4 s per status), its buttons and
// the side notices. Once every step has stayed done for 8 s while the view is shown it marks setup
// complete ("setupCompleted"). It drives nothing itself: buttons go to the autopilot's `perform`.
class SetupWindowView : public QWidget {
public:
    explicit SetupWindowView(FirstRunAutopilot& autopilot, QWidget* parent = nullptr);
    ~SetupWindowView() override;

    // Redraws from the autopilot's live values and the paced guidance.
    void refresh();
    // Brings a new guidance on screen through the pacer.
    void settle(const FirstRunGuidance& guidance);

    const FirstRunGuidance& settled() const { return settled_; }
    SetupWindowModel::Panel panel() const { return panel_; }
    const SetupFlow& flow() const { return flow_; }
    // Sidebar rows as drawn: title, and detail when there is one.
    std::vector<std::pair<std::string, std::optional<std::string>>> sidebar() const;
    // Texts of the detail area's panel, top to bottom (titles, bodies, wait line, notes).
    std::vector<std::string> panelTexts() const;
    // A button of the detail area by its title, or null.
    QPushButton* button(const std::string& title) const;
    // The notice rows' texts (title, then text).
    std::vector<std::pair<std::string, std::string>> noticeTexts() const;
    // Whether the hero of the shown panel spins (working) or is red (attention).
    bool heroWorking() const { return heroWorking_; }
    bool heroAttention() const { return heroAttention_; }

    static constexpr const char* kGoToLightroom = "Go to Lightroom";

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildSidebar();
    void rebuildDetail();
    QWidget* hero(const std::string& symbol, bool working, bool attention, QWidget* parent);
    QWidget* guidancePanel(const std::string& symbol, QWidget* parent);
    QWidget* accessibilityPanel(bool refused, QWidget* parent);
    QWidget* completePanel(QWidget* parent);
    QWidget* noticeRow(const FirstRunNotice& notice, QWidget* parent);
    QPushButton* primaryButton(const std::string& title, std::function<void()> action, QWidget* parent);
    void updateCompletion();
    double clock() const;

    FirstRunAutopilot& autopilot_;
    FirstRunGuidance settled_;
    StatusPacer<SetupWindowModel::StatusKey> pacer_;
    SetupFlow flow_;
    SetupWindowModel::Panel panel_ = SetupWindowModel::Panel::plugin;
    // What the view shows was built from.
    struct Shown {
        SetupFlow flow;
        SetupWindowModel::Panel panel;
        FirstRunGuidance guidance;
        std::optional<double> pluginInstalledAt;
        std::vector<FirstRunNotice> notices;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;
    bool heroWorking_ = false;
    bool heroAttention_ = false;
    std::optional<bool> completeKey_;
    std::uint64_t completionGeneration_ = 0;
    NextTurnRefresh refresher_{[this] { refresh(); }};
    QWidget* sidebar_ = nullptr;
    QWidget* detail_ = nullptr;
    QVBoxLayout* sidebarLayout_ = nullptr;
    QVBoxLayout* detailLayout_ = nullptr;
    std::vector<ObserverHandle> observers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
