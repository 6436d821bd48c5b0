#pragma once

#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Kestrune/Setup/ConnectionPageModel.hpp"
#include "Platform/NotificationCenter.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace kestrune {

class FirstRunAutopilot;

// The connection page: how far the connection between Kestrune, Lightroom Classic and its
// plug-in has come. In initial-setup mode it shows the setup window's content and reports each
// snapshot to usage analytics; in connection-check mode the status block, a divider and the four
// steps with the notices. It keeps no state of its own: it draws setup's published values, forces
// one check whenever it is shown and hands every button to setup.
class ConnectionSetupView : public QWidget {
public:
    ConnectionSetupView(bool isInitialSetup, FirstRunAutopilot& autopilot, QWidget* parent = nullptr);

    bool isInitialSetup() const { return isInitialSetup_; }
    // The page as drawn last: from setup's values at the last redraw.
    const ConnectionPageModel& page() const;
    // Redraws from setup's current values.
    void rebuild();
    // A button of the page, by its title (the first one found), or null.
    QWidget* button(const std::string& title) const;

    // Opens Lightroom Classic when the workspace knows it.
    static void openLightroom();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Setup's values at a redraw and which actions it offered then.
    struct Values {
        ConnectionPageModel::Input input;
        std::vector<bool> offered;  // by the order of allFirstRunActions()
    };
    Values currentValues() const;
    static ConnectionPageModel makePage(const Values& values);
    void drawContent();
    void press(const ConnectionPageModel::Button& button);
    QWidget* makeStatusBlock();
    QWidget* makeStep(const ConnectionPageModel::Step& step, QWidget* parent);
    QWidget* makeNotice(const ConnectionPageModel::Notice& notice, QWidget* parent);
    QWidget* makeButton(const ConnectionPageModel::Button& button, QWidget* parent);

    bool isInitialSetup_;
    FirstRunAutopilot& autopilot_;
    // The setup window draws setup by itself: there the page is made only when asked for, from
    // the values of the last redraw.
    mutable ConnectionPageModel page_;
    mutable std::optional<Values> pending_;
    QWidget* content_ = nullptr;
    QLabel* lastChecked_ = nullptr;  // the status block's time of the last check
    NextTurnRefresh rebuilder_{[this] { rebuild(); }};
    ObserverHandle changes_;
    ObserverHandle snapshots_;
    bool firstSnapshotDelivery_ = true;
};

}  // namespace kestrune
