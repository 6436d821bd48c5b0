#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Kestrune/Support/AboutPage.hpp"
#include "Kestrune/Support/SupportSheet.hpp"
#include "Platform/NotificationCenter.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kestrune {

class AppIconImage;
class SettingsLinkButton;

// The About and support page, the settings window's last tab: the icon, name, version and the
// update check; the connection banner while the connection needs attention (outlined and
// scrolled to when the settings pointer aims at it); the links to the web site, the guide,
// Report a Problem and Send Feedback; the footer with the ownership notice, the licence
// notices, Copy Support Info and the legal pages. It follows the updater, setup's guidance and
// the settings pointer; the settings window hands it each new connection snapshot.
class AboutView final : public QWidget {
public:
    static constexpr int kColumnWidth = 520;

    AboutView(const ConnectionSnapshot& connection, bool accessibility, QWidget* parent = nullptr);
    ~AboutView() override;
    // Takes the settings window's current state.
    void update(const ConnectionSnapshot& connection, bool accessibility);

    // What the page shows, for the tests and the settings window.
    const std::optional<AboutBanner>& bannerModel() const { return banner_; }
    QFrame* banner() const { return bannerFrame_; }
    QWidget* bannerIcon() const { return bannerIcon_; }
    QLabel* bannerTitle() const { return bannerTitle_; }
    QLabel* bannerText() const { return bannerText_; }
    QProgressBar* bannerProgress() const { return bannerProgress_; }
    QPushButton* bannerPrimary() const { return bannerPrimary_; }
    QPushButton* bannerConnectionButton() const { return bannerConnection_; }
    QLabel* versionLabel() const { return version_; }
    QPushButton* checkButton() const { return check_; }
    AppIconImage* icon() const { return icon_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // A link of the links row or the footer, by its title; null when there is none.
    SettingsLinkButton* link(const std::string& title) const;
    SettingsLinkButton* copyLink() const { return copy_; }
    bool copiedSupportInfo() const { return copied_; }

    // The open sheets (null when closed).
    SupportSheet* connectionSheet() const { return connectionSheet_; }
    SupportSheet* guideSheet() const { return guideSheet_; }
    SupportSheet* reportSheet() const { return reportSheet_; }
    QDialog* feedbackSheet() const { return feedbackSheet_; }

    // The actions behind the page's controls.
    void copySupportInfo();
    void openWebsite();
    void openGuide();
    void openReport();
    void openFeedback();
    void openConnectionCheck();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeBanner(QWidget* parent);
    QWidget* makeLinks(QWidget* parent);
    QWidget* makeFooter(QWidget* parent);
    void refreshHeader();
    void refreshBanner();
    void refreshCopyLink();
    void scrollToPointerTarget();
    void presentSheet(QPointer<SupportSheet>& slot, SupportSheet* sheet);

    ConnectionSnapshot connection_;
    std::optional<AboutBanner> banner_;
    QScrollArea* scroll_ = nullptr;
    AppIconImage* icon_ = nullptr;
    QLabel* version_ = nullptr;
    QPushButton* check_ = nullptr;
    QFrame* bannerFrame_ = nullptr;
    QWidget* bannerIcon_ = nullptr;
    QWidget* bannerWarning_ = nullptr;
    QWidget* bannerSpinner_ = nullptr;
    QLabel* bannerTitle_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QProgressBar* bannerProgress_ = nullptr;
    QPushButton* bannerPrimary_ = nullptr;
    QPushButton* bannerConnection_ = nullptr;
    SettingsLinkButton* copy_ = nullptr;
    std::vector<SettingsLinkButton*> links_;
    bool copied_ = false;
    QPointer<SupportSheet> connectionSheet_;
    QPointer<SupportSheet> guideSheet_;
    QPointer<SupportSheet> reportSheet_;
    QPointer<QDialog> feedbackSheet_;
    NextTurnRefresh headerRefresh_;
    ObserverHandle updaterChanges_;
    ObserverHandle guidanceChanges_;
    ObserverHandle pointerChanges_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
