#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace kestrune {

// A privacy question as the consent window and the settings show it: a bold title, explanatory
// paragraphs (secondary ones smaller and dimmed), a details button, a divider and a row of two
// answers sharing its width. It decides nothing: the declining answer (also Escape) calls
// `decide(false)`, the accepting one `decide(true)`, the details button `details`.
class ConsentCard : public QWidget {
public:
    struct Paragraph {
        const char* text;
        bool secondary = false;
    };
    struct Texts {
        const char* title;
        std::vector<Paragraph> paragraphs;
        const char* detailsButton;
        const char* declineButton;
        const char* acceptButton;
        int width;
        int spacing;  // between the items of the column
    };

    ConsentCard(const Texts& texts, std::function<void(bool)> decide, std::function<void()> details,
                QWidget* parent = nullptr);

    // The height the card needs at its width, from its texts alone.
    int fittingHeight() const;

    QLabel* titleLabel() const { return title_; }
    QPushButton* detailsButton() const { return details_; }
    QPushButton* declineButton() const { return decline_; }
    QPushButton* acceptButton() const { return accept_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(bool)> decide_;
    std::function<void()> detailsAction_;
    int width_;
    QLabel* title_ = nullptr;
    QPushButton* details_ = nullptr;
    QPushButton* decline_ = nullptr;
    QPushButton* accept_ = nullptr;
};

}  // namespace kestrune
