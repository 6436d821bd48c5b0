// The simulated Lightroom as the application's run shows it — started in Develop with the Develop
// panels' captions in its right panel — drawn by its window: every element apart from the others,
// every caption inside its own frame, in each of Lightroom's languages, however Lightroom came to
// run, and with a brush tool's panel above them. With KESTRUNE_RENDER_DIR set, each drawing is
// written there as a PNG file.
#include "Kestrune/Interface/ViewFonts.hpp"
#include "LiveSession/SimulatedLightroomWindow.hpp"
#include "Simulator/SimulatedLightroomStrings.hpp"
#include "Support/PlatformTest.hpp"

#include <QApplication>

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace kestrune {
namespace {

using Labels = SimulatedLightroomDevelopLabels;

// An element the window draws with nothing drawn below it, and the part of it that shows: its
// frame within the scroll areas it lies in.
struct Leaf {
    SimulatedAXNode::Ptr node;
    Rect shown;
};

std::optional<Rect> intersection(const Rect& a, const Rect& b) {
    const double left = std::max(a.minX(), b.minX());
    const double top = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX());
    const double bottom = std::min(a.maxY(), b.maxY());
    if (right <= left || bottom <= top) return std::nullopt;
    return Rect(left, top, right - left, bottom - top);
}

// The window's rules: menus are the menu bar's; an element without a frame hides everything below it.
void collectLeaves(const SimulatedAXNode::Ptr& node, std::optional<Rect> clip, std::vector<Leaf>& leaves) {
    if (node->role() == AXRole::menuBar || node->role() == AXRole::menu) return;
    const auto frame = node->frame();
    if (!frame && node->role() != AXRole::window) return;
    const std::size_t before = leaves.size();
    std::optional<Rect> inner = clip;
    if (frame && node->role() == AXRole::scrollArea) inner = clip ? intersection(*clip, *frame) : frame;
    if (!clip || inner) {
        for (const auto& child : node->children()) collectLeaves(child, inner, leaves);
    }
    if (leaves.size() != before || !frame || node->role() == AXRole::window) return;
    const auto shown = clip ? intersection(*clip, *frame) : frame;
    if (shown) leaves.push_back({node, *shown});
}

std::string describe(const Leaf& leaf) {
    std::ostringstream text;
    text << leaf.node->role();
    for (const char* attribute : {AXAttribute::value, AXAttribute::title, AXAttribute::identifier}) {
        auto stored = leaf.node->storedValue(attribute);
        if (stored && stored->string()) text << " \"" << *stored->string() << "\"";
    }
    text << " at " << leaf.shown.minX() << "," << leaf.shown.minY() << " " << leaf.shown.width() << "x"
         << leaf.shown.height();
    return text.str();
}

// How Lightroom came to run in the language: started in it, restarted into it from another (as
// the application's language option does), or quit and opened again through the workspace.
enum class Start { started, restarted, reopened };

struct Case {
    const char* language;
    Start start;
    const char* tool = "";  // a brush tool that is on, whose panel goes above the captions
};

void PrintTo(const Case& c, std::ostream* out) {
    const char* how[] = {"started", "restarted", "reopened"};
    *out << c.language << ", " << how[int(c.start)] << (*c.tool ? ", tool " : "") << c.tool;
}

class LightroomPanelLayoutTest : public testing::PlatformTest, public ::testing::WithParamInterface<Case> {
protected:
    SimulatedLightroom& lightroom() { return sim().lightroom(); }

    // The application's run: Lightroom in Develop, the Develop panels' captions shown.
    void startAsTheApplicationDoes(const Case& c) {
        lightroom().install("14.1", {"en", "de", "ru"});
        lightroom().setAppleLanguages(std::vector<std::string>{c.start == Start::started ? c.language : "en"});
        lightroom().start();
        lightroom().setModule("develop");
        lightroom().developLabels().show();
        lightroom().setAppleLanguages(std::vector<std::string>{c.language});
        if (c.start == Start::restarted) lightroom().restart();
        if (c.start == Start::reopened) {
            lightroom().quit();
            ASSERT_FALSE(lightroom().developLabels().text("AgCameraRawUI/Exposure"));
            ASSERT_TRUE(sim().session().openApplication(SimulatedLightroom::kBundleIdentifier, true));
        }
        ASSERT_EQ(lightroom().interfaceLanguage(), c.language);
        lightroom().setTool(c.tool);
    }

    std::vector<Leaf> drawnLeaves() {
        std::vector<Leaf> leaves;
        for (const auto& child : lightroom().applicationNode()->children()) {
            if (child->role() != AXRole::window) continue;
            if (child->storedValue(AXAttribute::minimized).value_or(AXValue(false)).boolean().value_or(false)) continue;
            collectLeaves(child, std::nullopt, leaves);
        }
        return leaves;
    }
};

TEST_P(LightroomPanelLayoutTest, TheRightPanelShowsTheCaptionsInLightroomsLanguageApartFromEverythingElse) {
    const Case c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startAsTheApplicationDoes(c));
    auto& labels = lightroom().developLabels();
    SimulatedLightroomWindow window(sim().mac(), sim().runLoop());
    window.show();
    QApplication::processEvents();
    const QImage drawn = window.drawCanvas();
    if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR"); folder && *folder) {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        drawn.save(QString::fromStdString(std::string(folder) + "/lightroom-panels-" + name.substr(name.rfind('/') + 1) + ".png"));
    }

    // The captions are Lightroom's texts in its language, each row shown whole in the scroll area.
    auto exposure = labels.text("AgCameraRawUI/Exposure");
    ASSERT_TRUE(exposure);
    EXPECT_EQ(*exposure->storedValue(AXAttribute::value)->string(),
              SimulatedLightroomStrings::label(c.language, "AgCameraRawUI/Exposure"));
    const auto leaves = drawnLeaves();
    const auto shown = [&](const SimulatedAXNode::Ptr& node) {
        for (const auto& leaf : leaves) {
            if (leaf.node == node) return std::optional<Rect>(leaf.shown);
        }
        return std::optional<Rect>();
    };
    EXPECT_EQ(shown(exposure), exposure->frame());
    // Without a tool every row is shown whole; a tool's panel is shown whole above the rows.
    auto tool = lightroom().brushPanel().groupNode();
    ASSERT_EQ(bool(tool), *c.tool != 0);
    const auto& whole = tool ? tool->children() : labels.group()->children();
    EXPECT_GE(whole.size(), 6u);
    for (const auto& node : whole) EXPECT_EQ(shown(node), node->frame()) << node->role() << " is not shown whole";
    if (tool) {
        EXPECT_GE(labels.group()->frame()->minY(), tool->frame()->maxY());
    }
    // The Basic panel laid out without the captions follows them.
    EXPECT_GE(lightroom().captionNode("Exposure")->frame()->minY(), labels.group()->frame()->maxY());

    // No two drawn elements of Lightroom's windows overlap.
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        for (std::size_t j = i + 1; j < leaves.size(); ++j) {
            EXPECT_FALSE(intersection(leaves[i].shown, leaves[j].shown))
                << describe(leaves[i]) << " overlaps " << describe(leaves[j]);
        }
    }

    // Within the right panel window every lit pixel (text, a slider's knob) lies within the part of
    // a drawn element that shows: long captions are cut short or wrapped inside their frames, and
    // what lies beyond the scroll area is not drawn.
    const Rect area = *lightroom().rightPanelWindowNode()->frame();
    const QPointF topLeft = window.canvasPoint(Point{area.minX(), area.minY()});
    const QPointF bottomRight = window.canvasPoint(Point{area.maxX(), area.maxY()});
    std::vector<QRectF> frames;
    for (const auto& leaf : leaves) {
        const QPointF from = window.canvasPoint(Point{leaf.shown.minX(), leaf.shown.minY()});
        const QPointF to = window.canvasPoint(Point{leaf.shown.maxX(), leaf.shown.maxY()});
        frames.push_back(QRectF(from, to).adjusted(-1, -1, 1, 1));
    }
    int lit = 0;
    int stray = 0;
    for (int y = int(topLeft.y()); y < int(bottomRight.y()); ++y) {
        for (int x = int(topLeft.x()); x < int(bottomRight.x()); ++x) {
            const QColor colour = drawn.pixelColor(x, y);
            if (std::max({colour.red(), colour.green(), colour.blue()}) < 170) continue;
            ++lit;
            const QPointF centre(x + 0.5, y + 0.5);
            if (std::none_of(frames.begin(), frames.end(), [&](const QRectF& r) { return r.contains(centre); })) {
                if (++stray <= 5) ADD_FAILURE() << "lit pixel outside every element at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(lit, 500) << "the panel's texts are drawn";
    EXPECT_EQ(stray, 0);

    // A caption whose frame is too narrow for one letter and "…" draws nothing, not a lone "…".
    const QFontMetricsF metrics(ViewFonts::system(13));
    int narrow = 0;
    for (const auto& leaf : leaves) {
        const auto value = leaf.node->storedValue(AXAttribute::value);
        if (leaf.node->role() != AXRole::staticText || !value || !value->string() || value->string()->empty()) continue;
        const QString text = QString::fromStdString(*value->string());
        if (metrics.elidedText(text, Qt::ElideRight, leaf.shown.width()) != QString(QChar(0x2026))) continue;
        ++narrow;
        const QRectF frame(window.canvasPoint(Point{leaf.shown.minX(), leaf.shown.minY()}),
                           window.canvasPoint(Point{leaf.shown.maxX(), leaf.shown.maxY()}));
        int inked = 0;
        for (int y = int(frame.top()); y < int(frame.bottom()); ++y) {
            for (int x = int(frame.left()); x < int(frame.right()); ++x) {
                const QColor colour = drawn.pixelColor(x, y);
                inked += std::max({colour.red(), colour.green(), colour.blue()}) >= 170;
            }
        }
        EXPECT_EQ(inked, 0) << describe(leaf) << " draws a lone \"…\"";
    }
    EXPECT_GT(narrow, 0) << "the panel holds captions too narrow for a letter";
}

// Lightroom's captions and buttons fit their words: every text the window draws on one line is
// drawn whole at the window's font size, within the frame Lightroom gives its element.
TEST_P(LightroomPanelLayoutTest, EveryCaptionAndButtonTitleIsDrawnWholeAtTheWindowsSize) {
    const Case c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startAsTheApplicationDoes(c));
    const QFontMetricsF metrics(ViewFonts::system(13));
    int checked = 0;
    for (const auto& leaf : drawnLeaves()) {
        const auto frame = leaf.node->frame();
        // Rows scrolled partly out of the panel are cut by its edge, not by their frames.
        if (!frame || leaf.shown != *frame || frame->height() >= 2 * metrics.lineSpacing()) continue;
        const std::string role = leaf.node->role();
        const char* attribute = role == AXRole::staticText ? AXAttribute::value
                                : role == AXRole::button   ? AXAttribute::title
                                                           : nullptr;
        if (!attribute) continue;
        const auto text = leaf.node->storedValue(attribute);
        if (!text || !text->string() || text->string()->empty()) continue;
        const QString shown = QString::fromStdString(*text->string());
        // A button's title keeps clear of its rounded edge.
        const double room = frame->width() - (role == AXRole::button ? 6 : 0);
        // Elements too narrow for a letter (the strip of preset thumbnails) show no text at all.
        if (metrics.elidedText(shown, Qt::ElideRight, room) == QString(QChar(0x2026))) continue;
        EXPECT_LE(metrics.horizontalAdvance(shown), room) << describe(leaf);
        ++checked;
    }
    EXPECT_GT(checked, 20) << "the panels' captions and the foot's buttons are checked";
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    const char* how[] = {"Started", "Restarted", "Reopened"};
    std::string tool = info.param.tool;
    if (!tool.empty()) tool[0] = char(std::toupper(static_cast<unsigned char>(tool[0])));
    return std::string(info.param.language) + how[int(info.param.start)] + tool;
}

INSTANTIATE_TEST_SUITE_P(Languages, LightroomPanelLayoutTest,
                         ::testing::Values(Case{"en", Start::started}, Case{"de", Start::started},
                                           Case{"ru", Start::started}, Case{"de", Start::restarted},
                                           Case{"ru", Start::reopened}, Case{"en", Start::started, "masking"},
                                           Case{"de", Start::started, "dust"}),
                         caseName);

}  // namespace
}  // namespace kestrune
