/*
 * Turns the service's recorded entries and status into a small scrolling list.
 * RecordedEditsContent::make() reduces them to plain comparable text, and refresh() compares that
 * with what is shown and rebuilds the row widgets only on a difference. The constructor builds the
 * fixed frame of headline, status and scroll area, subscribes to the model and fills the view
 * once.
 */
#include "Kestrune/Widget/RecordedEditsView.hpp"

#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Platform.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrune {
namespace {

QColor editsSecondary(const QWidget& widget) {
    QColor colour = widget.palette().color(QPalette::WindowText);
    // The alpha is set, not multiplied, so applying this to an already dimmed label does not fade
    // it further.
    colour.setAlphaF(0.55f);
    return colour;
}

QLabel* editsLabel(const std::string& text, const QFont& font, QWidget* parent) {
    auto* item = new QLabel(QString::fromStdString(text), parent);
    item->setFont(font);
    // Titles and values come from data; plain text keeps Qt from reading markup in them.
    item->setTextFormat(Qt::PlainText);
    return item;
}

void paintSecondary(QLabel& item) {
    QPalette colours = item.palette();
    colours.setColor(QPalette::WindowText, editsSecondary(item));
    item.setPalette(colours);
}

// The value: monospaced digits, at most two lines, at most 130 points wide, aligned trailing.
QLabel* valueLabel(const std::string& text, QWidget* parent) {
    QFont font = ViewFonts::system(12);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);  // fixed-width digits where the font has them
    auto* value = editsLabel(text, font, parent);
    value->setWordWrap(true);
    value->setAlignment(Qt::AlignRight | Qt::AlignTop);
    value->setMaximumWidth(RecordedEditsView::kValueWidth);
    // The cap follows the font: a line spacing of 15 gives 30, and wrapped text beyond two lines
    // is cut off.
    value->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2);
    paintSecondary(*value);
    return value;
}

}  // namespace

RecordedEditsContent RecordedEditsContent::make(const std::vector<RecordedEditEntry>& entries, const std::string& status,
                                                const TextServices& text) {
    RecordedEditsContent content;
    // A status replaces the rows entirely; an empty string counts as no status.
    if (!status.empty()) {
        content.status = status;
        return content;
    }
    Section parameters{"Parameters", {}};
    Section masks{"Masks", {}};
    for (const auto& entry : entries) {
        (entry.isMask() ? masks : parameters).rows.push_back(Row{entry.title(), entry.displayValue(text)});
    }
    // Parameters come before masks whatever the order of the entries, while rows keep the given
    // order within a section. Two settings and one mask give sections of two rows and one; without
    // the mask there is one section.
    for (auto* section : {&parameters, &masks}) {
        if (!section->rows.empty()) content.sections.push_back(std::move(*section));
    }
    return content;
}

RecordedEditsView::RecordedEditsView(TrackedEditsService& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(10);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(editsLabel("Recorded edits", ViewFonts::headline(), this));

    status_ = editsLabel("", ViewFonts::system(13), this);
    status_->setWordWrap(true);
    paintSecondary(*status_);
    layout->addWidget(status_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->viewport()->setBackgroundRole(QPalette::Window);
    // The stretch factor gives the scroll area the height left by the headline and status.
    layout->addWidget(scroll_, 1);
    layout->addStretch(0);

    // A notice goes through nextTurn_, whose action is refresh(), instead of calling refresh()
    // here. The direct call below fills the view without waiting for a notice.
    subscription_ = model_.objectWillChange().subscribe([this] { nextTurn_.schedule(); });
    refresh();
}

RecordedEditsView::~RecordedEditsView() = default;

void RecordedEditsView::refresh() {
    auto next = RecordedEditsContent::make(model_.recordedEntries, model_.recordedListStatus, Platform::current().text);
    // Content without entries or status equals the default content_, so the test of list_ is what
    // lets the first call build a list even when there is nothing to show.
    if (next == content_ && list_) return;
    content_ = std::move(next);

    status_->setVisible(content_.status.has_value());
    status_->setText(QString::fromStdString(content_.status.value_or("")));
    scroll_->setVisible(!content_.status);

    // Created without a parent because setWidget() takes ownership. Rows are never updated in
    // place, so pointers to labels inside the list must not be kept across a refresh.
    list_ = new QWidget();
    list_->setBackgroundRole(QPalette::Window);
    auto* stack = new QVBoxLayout(list_);
    stack->setContentsMargins(0, 0, 8, 0);
    stack->setSpacing(8);
    for (const auto& section : content_.sections) {
        auto* title = editsLabel(section.title, ViewFonts::caption(), list_);
        paintSecondary(*title);
        stack->addWidget(title);
        for (const auto& row : section.rows) {
            auto* line = new QWidget(list_);
            auto* columns = new QHBoxLayout(line);
            columns->setContentsMargins(0, 0, 0, 0);
            columns->setSpacing(12);
            auto* name = editsLabel(row.title, ViewFonts::system(12), line);
            name->setWordWrap(true);
            name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The name takes the width the value leaves. Of 350 points, 32 go to padding, 8 to the
            // right margin, 12 to spacing and up to 130 to the value, so about 168 remain when no
            // scroll bar takes room.
            columns->addWidget(name, 1, Qt::AlignTop);
            columns->addWidget(valueLabel(row.value, line), 0, Qt::AlignTop);
            stack->addWidget(line);
        }
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    stack->addStretch(1);
    scroll_->setWidget(list_);  // the previous list goes with it
}

}  // namespace kestrune
