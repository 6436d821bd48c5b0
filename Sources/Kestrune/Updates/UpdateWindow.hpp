#pragma once

#include "Kestrune/Updates/UpdateWindowModel.hpp"

#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QHBoxLayout;

namespace kestrune {

// The update framework's one window, showing a model: the found update (its three answers reach
// `reply`), an informational release, progress, the up-to-date answer or an error. It comes up
// centred on the session's main screen, as the framework's windows do, and stays whole within that
// screen's visible frame when a later answer makes it taller.
class UpdateWindow final : public QWidget {
public:
    static constexpr int kWidth = 460;

    explicit UpdateWindow(QWidget* parent = nullptr);
    // Shows the model, the window as tall as its texts need at its width.
    void show(const UpdateWindowModel& model, std::function<void(UpdateChoice)> reply);
    const UpdateWindowModel& model() const { return model_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* textLabel() const { return text_; }
    QProgressBar* progressBar() const { return progress_; }
    std::vector<QPushButton*> buttons() const { return buttons_; }
    QPushButton* button(const std::string& title) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void answer(UpdateChoice choice);
    // Centres the window's frame (the window and its `decoration`) as it comes up; while it shows,
    // moves it only as far as keeps that frame whole on the screen.
    void place(bool showing, QSize decoration);

    UpdateWindowModel model_;
    std::function<void(UpdateChoice)> reply_;
    QLabel* title_;
    QLabel* text_;
    QProgressBar* progress_;
    QHBoxLayout* buttonRow_;
    std::vector<QPushButton*> buttons_;
};

// The framework's user driver over that window.
class UpdateWindowDriver final : public UpdateUserDriver {
public:
    UpdateWindowDriver();
    ~UpdateWindowDriver() override;
    void showFoundUpdate(const UpdateFeedItem& item, const std::string& installedVersion,
                         std::function<void(UpdateChoice)> reply) override;
    void showInformationalUpdate(const UpdateFeedItem& item, const std::string& installedVersion,
                                 std::function<void(UpdateChoice)> reply) override;
    void showProgress(const Progress& progress) override;
    void showUpToDate(const std::string& installedVersion) override;
    void showError(const std::string& message) override;
    void dismiss() override;
    void bringToFront() override;
    UpdateWindow* window() const { return window_.get(); }

private:
    void present(const UpdateWindowModel& model, std::function<void(UpdateChoice)> reply);
    std::unique_ptr<UpdateWindow> window_;
};

}  // namespace kestrune
