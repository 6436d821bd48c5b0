/*
 * Turns a tour text with tokens in braces into rich text for a QTextDocument. parts() splits the
 * string, build() makes a text, link or glyph run of each piece, and apply() registers the glyph
 * images and then sets the markup from html(). Glyph images come from a process-wide cache, and
 * the key that names an image there also names it in the document, which is how the markup finds
 * its picture.
 */
#include "Kestrune/Tour/TourBodyText.hpp"

#include "Kestrune/Tour/TourDrawing.hpp"

#include <QPainter>
#include <QTextDocument>
#include <QUrl>

#include <map>

namespace kestrune {
namespace {

std::map<std::string, QImage>& bodyTextCache() {
    static std::map<std::string, QImage> images;
    return images;
}

int& renderCount() {
    static int count = 0;
    return count;
}

MouseGraphic::Button buttonFor(const std::string& name) {
    if (name == "mouse-left") return MouseGraphic::Button::left;
    if (name == "mouse-right") return MouseGraphic::Button::right;
    // Names other than the two above, "mouse" and misspelt tokens included, end up as the mouse
    // with no button marked.
    return MouseGraphic::Button::none;
}

QString escaped(const std::string& text) { return TourDrawing::text(text).toHtmlEscaped(); }

}  // namespace

// The same string serves as cache key, as image source in html() and as resource address in
// apply(), so it has to be distinct for each button and the same in all three places.
std::string TourInlineImages::key(MouseGraphic::Button button) {
    switch (button) {
        case MouseGraphic::Button::left: return "mouse-left";
        case MouseGraphic::Button::right: return "mouse-right";
        case MouseGraphic::Button::none: break;
    }
    return "mouse-none";
}

int TourInlineImages::renderings() { return renderCount(); }

QImage TourInlineImages::mouse(MouseGraphic::Button button) {
    const std::string name = key(button);
    // A hit returns before the counter, so renderings() counts drawings and not requests.
    if (auto found = bodyTextCache().find(name); found != bodyTextCache().end()) return found->second;
    // The 34 × 54 mouse padded by 2 all round (38 × 58), fitted to 12 × 18 points at scale 3.
    QImage image(static_cast<int>(kWidth * kScale), static_cast<int>(kHeight * kScale),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(image.width() / 38.0, image.height() / 58.0);
        MouseGraphic{button, TourDrawing::grey(0.5)}.paint(painter, {2, 2});
    }
    // Set after painting: with the ratio already in place the painter would scale by 3 as well,
    // and the mouse would be three times too large for the image.
    image.setDevicePixelRatio(kScale);
    ++renderCount();
    bodyTextCache()[name] = image;
    return image;
}

std::vector<TourBodyText::Part> TourBodyText::parts(const std::string& text) {
    std::vector<Part> result;
    std::size_t from = 0;
    // "Press {mouse-left} now" gives the text "Press ", the token "mouse-left" and the text "
    // now". An empty string gives no parts, and tokens that touch have no empty text between them.
    while (from < text.size()) {
        const std::size_t open = text.find('{', from);
        // The search for the closing brace starts at the opening one, so a stray "}" before it
        // stays text.
        const std::size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
        if (close == std::string::npos) {
            result.push_back({text.substr(from), std::nullopt});
            break;
        }
        if (open > from) result.push_back({text.substr(from, open - from), std::nullopt});
        result.push_back({"", text.substr(open + 1, close - open - 1)});
        from = close + 1;
    }
    return result;
}

TourBodyText::Built TourBodyText::build(const std::string& text) {
    Built built;
    for (const Part& part : parts(text)) {
        if (!part.picture) {
            built.runs.push_back({Run::Kind::text, part.text, std::nullopt, {}, false, {}, {}, 0});
            continue;
        }
        const std::string& name = *part.picture;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        if (name.rfind("go-", 0) == 0) {
            // "<destination>:<label>", empty pieces skipped, the label keeping any later ":".
            std::string rest = name.substr(3);
            // Leading colons are dropped before the split: "go-:crop:Crop: how" leads to the
            // destination "crop" and the label "Crop: how".
            const std::size_t start = rest.find_first_not_of(':');
            if (start == std::string::npos) continue;  // no destination and no label: nothing to show
            rest = rest.substr(start);
            const std::size_t colon = rest.find(':');
            const std::string destination = rest.substr(0, colon);
            const std::string label = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
            Run link{Run::Kind::link, label, std::nullopt, {}, true, {}, {}, 0};
            const std::string address = std::string(kScheme) + "://" + destination;
            const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
            // An address that fails the strict check leaves the link without a url, and html()
            // then shows the label in link style but not clickable. The string itself is stored,
            // because QUrl would turn the host into lower case.
            if (url.isValid() && !url.host().isEmpty()) link.url = address;
            link.colour = TourDrawing::accentColor();
            built.runs.push_back(std::move(link));
            continue;
        }
        const MouseGraphic::Button button = buttonFor(name);
        built.runs.push_back(
            {Run::Kind::glyph, "", std::nullopt, {}, false, button, TourInlineImages::mouse(button), kGlyphBaselineOffset});
    }
    return built;
}

std::string TourBodyText::Built::html() const {
    QString out;
    for (const Run& run : runs) {
        switch (run.kind) {
            // Text is escaped before it joins the markup, so "a < b" shows as written instead of
            // opening a tag.
            case Run::Kind::text: out += escaped(run.text); break;
            case Run::Kind::link: {
                const QString colour = TourDrawing::toQColor(run.colour).name(QColor::HexRgb);
                const QString style = QStringLiteral("color:%1; text-decoration:underline;").arg(colour);
                if (run.url) {
                    // The three values go in with one arg() call, which replaces the markers in a
                    // single pass; in a chain of calls, a "%2" inside an address would be taken
                    // for a marker.
                    out += QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>")
                               .arg(escaped(*run.url), style, escaped(run.text));
                } else {
                    out += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, escaped(run.text));
                }
                break;
            }
            case Run::Kind::glyph:
                // Bottom-aligned in its line: the glyph sinks below the baseline, as far as the
                // toolkit's rich text can place it.
                out += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" style=\"vertical-align:bottom\"/>")
                           .arg(QString::fromStdString(TourInlineImages::key(run.button)))
                           .arg(TourInlineImages::kWidth)
                           .arg(TourInlineImages::kHeight);
                break;
        }
    }
    return out.toStdString();
}

void TourBodyText::Built::apply(QTextDocument& document) const {
    // Images are registered before the markup that refers to them is set. A glyph that occurs
    // twice is simply registered again under the same name.
    for (const Run& run : runs) {
        if (run.kind != Run::Kind::glyph) continue;
        document.addResource(QTextDocument::ImageResource, QUrl(QString::fromStdString(TourInlineImages::key(run.button))),
                             run.image);
    }
    document.setHtml(QString::fromStdString(html()));
}

}  // namespace kestrune
