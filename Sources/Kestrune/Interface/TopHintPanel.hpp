#pragma once

#include "Kestrune/Interface/TopHintLayout.hpp"
#include "Platform/RunLoop.hpp"

#include <functional>
#include <memory>
#include <string>

class QWidget;
class QLabel;

namespace kestrune {

// A short message at the top of the screen under the mouse, for a few seconds. It takes no
// focus and lets every click through; a new hint replaces the one showing at once.
// Main thread only.
class TopHintPanel {
public:
    // Where the screens and the mouse are, in bottom-left screen coordinates.
    struct Environment {
        std::function<std::vector<HintScreen>()> screens;
        std::function<std::optional<HintScreen>()> mainScreen;
        std::function<std::pair<double, double>()> mouseLocation;
    };

    // On the session's displays and pointer.
    TopHintPanel();
    explicit TopHintPanel(Environment environment);
    ~TopHintPanel();

    static TopHintPanel& shared();

    void show(const std::string& text, double seconds);

    // The panel of the current or last hint (kept after it hides), or null.
    QWidget* panel() const { return panel_.get(); }
    QLabel* label() const { return label_; }
    bool isShowing() const;

    // Properties recorded on every panel, honoured where the window system can.
    static constexpr int kWindowLevel = 5;
    static constexpr unsigned kCollectionBehavior = 0x101;

private:
    void hide();
    Environment environment_;
    std::unique_ptr<QWidget> panel_;
    QLabel* label_ = nullptr;
    TimerHandle dismissal_;
    int windowNumber_ = 0;
};

}  // namespace kestrune
