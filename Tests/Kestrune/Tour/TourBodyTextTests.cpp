/*
 * Follows a tour text from its raw form with tokens in braces to what the reader sees. parts()
 * cuts the text at the tokens, build() turns the parts into text, link and glyph runs, and the
 * result is either applied to a document or written as HTML. Mouse glyphs are pictures kept in a
 * cache that all texts share, so they are drawn once per button. The build tests need the fixture,
 * since links take their colour from the platform settings.
 */
#include "Kestrune/Tour/TourBodyText.hpp"
#include "Kestrune/Tour/TourFixtures.hpp"

#include <QTextDocument>

namespace kestrune {
namespace {

using Part = TourBodyText::Part;
using BodyRun = TourBodyText::Run;
using testing::TourTest;

// A part is either text or a token. For the token "{}" the name is present but empty, which is
// different from the missing name of plain text.
Part plain(std::string text) { return {std::move(text), std::nullopt}; }
Part token(std::string name) { return {"", std::move(name)}; }

TEST(TourBodyTextTest, PartsSplitAtTokensAndKeepUnmatchedBracesAsText) {
    struct Case {
        std::string text;
        std::vector<Part> parts;
    };
    // A token runs from an opening brace to the next closing one, and a second opening brace in
    // between belongs to its name: "a {b {c} d" gives the token "b {c". A closing brace with no
    // opening one is text. An unclosed brace stays joined to the text before it, as in " y
    // {unclosed". No empty text part appears between adjacent tokens.
    const Case cases[] = {
        {"Drag {mouse-left} the widget by the three lines on its left.",
         {plain("Drag "), token("mouse-left"), plain(" the widget by the three lines on its left.")}},
        {"No tokens here.", {plain("No tokens here.")}},
        {"", {}},
        {"{}", {token("")}},
        {"{mouse}{mouse-right}", {token("mouse"), token("mouse-right")}},
        {"a } b", {plain("a } b")}},
        {"a {b {c} d", {plain("a "), token("b {c"), plain(" d")}},
        {"x {mouse} y {unclosed", {plain("x "), token("mouse"), plain(" y {unclosed")}},
        {"{ only", {plain("{ only")}},
    };
    for (const Case& c : cases) EXPECT_EQ(TourBodyText::parts(c.text), c.parts) << c.text;
}

class TourBodyTextBuildTest : public TourTest {};

TEST_F(TourBodyTextBuildTest, TokensBecomeGlyphsAndLinksInTheAccentColour) {
    const auto built =
        TourBodyText::build("Choose {go-exclusions-menu:Edit Exclusions…} or click {mouse-right}{} {mouse}.");
    // The eight runs are "Choose ", the link, " or click ", the right button glyph, the glyph of
    // the empty token, a space, the plain mouse glyph and the full stop. Later checks use these
    // positions.
    ASSERT_EQ(built.runs.size(), 8u);
    EXPECT_EQ(built.runs[0].text, "Choose ");
    const BodyRun& link = built.runs[1];
    EXPECT_EQ(link.kind, BodyRun::Kind::link);
    EXPECT_EQ(link.text, "Edit Exclusions…");
    EXPECT_EQ(link.url, "kestrune-tour://exclusions-menu");
    EXPECT_TRUE(link.underlined);
    EXPECT_EQ(link.colour, platform().systemSettings.accentColor());
    EXPECT_EQ(built.runs[3].kind, BodyRun::Kind::glyph);
    EXPECT_EQ(built.runs[3].button, MouseGraphic::Button::right);
    EXPECT_DOUBLE_EQ(built.runs[3].baselineOffset, -3.5);
    EXPECT_EQ(built.runs[4].button, MouseGraphic::Button::none);  // the empty token
    EXPECT_EQ(built.runs[6].button, MouseGraphic::Button::none);  // "{mouse}"
    EXPECT_EQ(built.runs[6].kind, BodyRun::Kind::glyph);
    EXPECT_EQ(built.runs[7].text, ".");
    const QImage& glyph = built.runs[3].image;
    // The picture has three pixels per point, so 36 by 54 pixels take up 12 by 18 points in the
    // line.
    EXPECT_EQ(glyph.size(), QSize(36, 54));
    EXPECT_DOUBLE_EQ(glyph.devicePixelRatio(), 3);
    EXPECT_TRUE(TourBodyText::build("").runs.empty());
}

TEST_F(TourBodyTextBuildTest, LinkTokensSplitAtTheirFirstColonAndSkipEmptyPieces) {
    struct Case {
        std::string token;
        std::size_t runs;
        std::string label;
        std::optional<std::string> url;
    };
    // Empty pieces before the destination are skipped, and the label keeps any later colon:
    // ":auto-exposure:Auto: exposure" gives the destination "auto-exposure" and the label "Auto:
    // exposure". Without a label the link remains, with empty text.
    const Case cases[] = {
        {"{go-exclusions-list:exclusions}", 1, "exclusions", "kestrune-tour://exclusions-list"},
        {"{go-:auto-exposure:Auto: exposure}", 1, "Auto: exposure", "kestrune-tour://auto-exposure"},
        {"{go-auto-exposure}", 1, "", "kestrune-tour://auto-exposure"},
        {"{go-a b:label}", 1, "label", std::nullopt},  // not an address: the label without a link
        {"{go-:::}", 0, "", std::nullopt},             // neither destination nor label: nothing shown
        {"{go-}", 0, "", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto built = TourBodyText::build(c.token);
        ASSERT_EQ(built.runs.size(), c.runs) << c.token;
        // These tokens leave no run behind, so there is no first element to look at.
        if (c.runs == 0) continue;
        EXPECT_EQ(built.runs[0].kind, BodyRun::Kind::link) << c.token;
        EXPECT_EQ(built.runs[0].text, c.label) << c.token;
        EXPECT_EQ(built.runs[0].url, c.url) << c.token;
    }
}

TEST_F(TourBodyTextBuildTest, GlyphsRenderOnceAndTheDocumentCarriesLinksAndImages) {
    // The counter is shared with other tests, which may already have drawn this glyph. The first
    // build may therefore add one drawing or none, while the second must add none.
    const int before = TourInlineImages::renderings();
    TourBodyText::build("Click {mouse-left} once.");
    const int afterFirst = TourInlineImages::renderings();
    EXPECT_LE(afterFirst - before, 1);
    TourBodyText::build("Click {mouse-left} again {mouse-left}.");
    EXPECT_EQ(TourInlineImages::renderings(), afterFirst);
    EXPECT_EQ(TourInlineImages::key(MouseGraphic::Button::left), "mouse-left");
    EXPECT_EQ(TourInlineImages::key(MouseGraphic::Button::none), "mouse-none");

    QTextDocument document;
    TourBodyText::build("Use <b>{go-exclusions-menu:Edit Exclusions…}</b> and {mouse-left}.").apply(document);
    // The document holds one object replacement character, U+FFFC, in place of the glyph. The tags
    // from the text appear literally, so a tour text cannot bring in formatting of its own.
    EXPECT_EQ(document.toPlainText().toStdString(), "Use <b>Edit Exclusions…</b> and \uFFFC.");  // markup stays text
    const std::string html = TourBodyText::build("{go-exclusions-menu:Edit}").html();
    EXPECT_NE(html.find("href=\"kestrune-tour://exclusions-menu\""), std::string::npos);
    EXPECT_NE(html.find("text-decoration:underline"), std::string::npos);
    // The image is stored in the document under the cache key of its button, the same "mouse-left"
    // that key() returns above.
    EXPECT_FALSE(document.resource(QTextDocument::ImageResource, QUrl("mouse-left")).isNull());
}

}  // namespace
}  // namespace kestrune
