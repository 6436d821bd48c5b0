#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Kestrune/Tour/FirstStartTour.hpp"

#include <QAbstractButton>
#include <QPointer>
#include <QUrl>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QTextBrowser;
class QVBoxLayout;

namespace kestrune {

class TourVariantPicker;
class TourIllustration;

// What one tour card shows and what its buttons do; the presenter sets it. Main thread.
class TourCardModel final : public ObservableObject {
public:
    TourCardModel(FirstStartTour::Step step, int index, int count, std::function<void()> next,
                  std::function<void()> back, std::function<void()> skip, std::function<void(int)> select);

    PublishedIfChanged<FirstStartTour::Step> step;
    PublishedIfChanged<int> index;
    PublishedIfChanged<bool> forward{*this, true};  // the latest change of card moved forward or stayed
    PublishedIfChanged<int> count;                  // the number of cards of the tour shown

    std::function<void()> next;
    std::function<void()> back;
    std::function<void()> skip;
    std::function<void(int)> select;
    std::function<void(FirstStartTour::Picture)> link = [](FirstStartTour::Picture) {};
};

// The close button of the card: a cross on a faint circle that darkens while hovered.
class TourCloseButton : public QAbstractButton {
public:
    explicit TourCloseButton(QWidget* parent = nullptr);
    bool hovering() const { return hovering_; }
    // The circle's opacity: 0.16 while hovered, 0.08 otherwise.
    double circleOpacity() const { return hovering_ ? 0.16 : 0.08; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovering_ = false;
};

// Back and Next of the card: a capsule, filled with the accent colour when prominent.
class TourButton : public QAbstractButton {
public:
    TourButton(const QString& title, bool prominent, QWidget* parent = nullptr);
    bool prominent() const { return prominent_; }
    // 0.95 while pressed, 1.03 while hovered, 1 otherwise.
    double scale() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool prominent_;
    bool hovering_ = false;
};

// The part of the card that belongs to one card of the tour: title, picker, picture, the bodies of
// every variant laid out at once (only the selected one visible, so the height never changes
// with the variant) and the note.
class TourCardContent : public QWidget {
public:
    static constexpr int kWidth = 292;

    TourCardContent(FirstStartTour::Step step, int selection, std::function<void(FirstStartTour::Picture)> link,
                    QWidget* parent = nullptr);

    int selection() const { return selection_; }
    void select(int variant);
    const FirstStartTour::Step& step() const { return step_; }

    QLabel* titleLabel() const { return title_; }
    TourVariantPicker* picker() const { return picker_; }
    TourIllustration* illustration() const { return illustration_; }
    const std::vector<QTextBrowser*>& bodies() const { return bodies_; }
    QLabel* noteLabel() const { return note_; }
    // A change of variant cross-fades the old picture into the new one over `kCrossFade`: the
    // running fade and the picture on its way out (none once it is over).
    static constexpr double kCrossFade = 0.2;
    QVariantAnimation* crossFade() const { return crossFade_; }
    TourIllustration* leavingIllustration() const { return leaving_; }

private:
    void showPicture();
    // Takes down the picture on its way out, if any.
    void dropLeaving();
    FirstStartTour::Step step_;
    int selection_;
    std::function<void(FirstStartTour::Picture)> link_;
    QLabel* title_;
    TourVariantPicker* picker_ = nullptr;
    QWidget* pictureHolder_;
    TourIllustration* illustration_ = nullptr;
    TourIllustration* leaving_ = nullptr;
    QPointer<QVariantAnimation> crossFade_;
    std::vector<QTextBrowser*> bodies_;
    QLabel* note_ = nullptr;
};

// The tour card: progress dots and the close button, the card's content, then Back, "n of m" and
// Next ("Let's go" on the last card). 320 points wide; with a height it keeps it, its footer at the
// bottom, without one it takes its own height (which is what the presenter measures).
class TourCardView : public QWidget {
public:
    static constexpr int kWidth = 320;
    static constexpr int kBackSlot = 84;

    TourCardView(std::shared_ptr<TourCardModel> model, std::optional<int> height, int selection,
                 QWidget* parent = nullptr);
    ~TourCardView() override;

    // Brings the card up to date with the model.
    void refresh();
    // A link of the card's texts: only "kestrune-tour://<known id>" moves the tour; every other
    // address is dropped. Answers whether it was handled.
    bool openLink(const std::string& address);

    TourCardContent* content() const { return content_; }
    const std::vector<QAbstractButton*>& dots() const { return dots_; }
    TourCloseButton* closeButton() const { return close_; }
    TourButton* backButton() const { return back_; }
    QWidget* backSlot() const { return backSlot_; }
    TourButton* forwardButton() const { return forward_; }
    QLabel* progressLabel() const { return progress_; }

    // "%d of %d".
    static QString ofText(int position, int count);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildDots();
    std::shared_ptr<TourCardModel> keep_;  // the view may outlive its presenter's hold on the model
    TourCardModel& model_;
    std::optional<int> height_;
    int selection_;
    int shownIndex_ = -1;
    QWidget* dotsRow_;
    std::vector<QAbstractButton*> dots_;
    TourCloseButton* close_;
    QVBoxLayout* column_;
    TourCardContent* content_ = nullptr;
    QWidget* backSlot_;
    TourButton* back_;
    QLabel* progress_;
    TourButton* forward_;
    NextTurnRefresh refresher_{[this] { refresh(); }};
    ObserverHandle changes_;
};

}  // namespace kestrune
