#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace kestrune {

// The settings window: a titled, closable, miniaturisable window of fixed size with a band at its
// top for the tab strip (where the platform puts a title-bar accessory) above the page content.
// It is listed among the application's own windows with its identifier, and tells its owner when
// it is about to close (the close button, the close shortcut) and when it was miniaturised.
// Closing only hides it; the owner keeps it.
class KestruneSettingsWindow final : public QWidget {
public:
    static constexpr int kContentWidth = 700;
    static constexpr int kContentHeight = 486;
    static constexpr int kBandWidth = 550;
    static constexpr int kBandHeight = 40;

    struct Delegate {
        std::function<void()> windowWillClose;
        std::function<void()> windowDidMiniaturize;
        // Who answers for the window (its owner tells its own delegate from another); none for a
        // delegate without one.
        const void* owner = nullptr;
    };

    KestruneSettingsWindow(const char* identifier, Delegate delegate);
    ~KestruneSettingsWindow() override;

    const Delegate& delegate() const { return delegate_; }
    void setDelegate(Delegate delegate) { delegate_ = std::move(delegate); }

    // The band's and the content's hosts; the owner fills them once.
    void setBand(QWidget* band);
    void setContent(QWidget* content);
    QWidget* band() const { return band_; }
    QWidget* content() const { return content_; }

    bool isMiniaturized() const;
    bool isKey() const { return key_; }
    void makeKeyAndOrderFront();
    // Hides the window without closing it (no close notice).
    void orderOut();
    void miniaturize();
    void deminiaturize();
    // For callers that set the state directly.
    void setMiniaturized(bool miniaturized);
    // Places the window in the middle of the main screen's visible area.
    void center();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Tells the window server what the window looks like now.
    void sync();
    // The light or dark colours of the session's appearance.
    void applyAppearance();

    Delegate delegate_;
    QVBoxLayout* layout_;
    QWidget* band_ = nullptr;
    QWidget* content_ = nullptr;
    int number_ = 0;
    bool key_ = false;
    bool closing_ = false;
    bool dark_ = false;
};

}  // namespace kestrune
