/*
 * Fills the right-hand panels' scroll area with rows of captions, sliders, buttons and other
 * controls, and answers where each caption's text lies. A layout is a list of rows holding string
 * keys or plain text; show() keeps it and rebuild() turns it into accessibility nodes, translating
 * the keys as it goes. The rows sit below the panel of an active brush tool, and the panels
 * already in the scroll area are shifted down to make room. text() and identified() then search
 * the built nodes in layout order. The wording of the captions in three languages and the accessor
 * that creates the labels object are defined here as well.
 */
#include "Simulator/SimulatedLightroomDevelopLabels.hpp"

#include "Platform/Unicode.hpp"
#include "Simulator/SimulatedLightroom.hpp"
#include "Simulator/SimulatedLightroomStrings.hpp"

#include <algorithm>

namespace kestrune {
namespace {

// Margin at the left of each row, and at the right of elements that fill the rest of it.
constexpr double kInset = 8;
constexpr double kCaptionWidth = 110;
constexpr double kSliderWidth = 150;
constexpr double kButtonWidth = 16;
constexpr double kPanelGap = 10;  // between the rows and the panels that follow them

using Element = SimulatedLightroomDevelopLabels::Element;
using Row = SimulatedLightroomDevelopLabels::Row;

// The text stays a key until rebuild() translates it, so one layout serves every interface
// language.
Element statik(std::string text, std::string identifier = {}, double width = kCaptionWidth) {
    return Element{AXRole::staticText, std::move(text), std::move(identifier), width, 16};
}
Element slider(std::string identifier = {}) { return Element{AXRole::slider, {}, std::move(identifier), kSliderWidth, 16}; }
Element button() { return Element{AXRole::button, {}, {}, kButtonWidth, 16}; }
Element popUp() { return Element{AXRole::popUpButton, {}, {}, kSliderWidth, 16}; }
// The button gets no text, and rebuild() therefore gives it no title.
Row header(std::string key) { return Row{statik(std::move(key), {}, 200), button()}; }
// A caption alone in its row has the row to itself.
Row caption(std::string key) { return Row{statik(std::move(key), {}, SimulatedLightroomDevelopLabels::kRestOfRow)}; }
// Caption and slider normally share the identifier. Without one on the slider, the row can still
// be found by its caption, but a drag does not move the slider, because SimulatedLightroomDevelop
// picks sliders by the setting their identifier names.
Row control(std::string key, std::string identifier, bool sliderHasID = true) {
    return Row{statik(std::move(key), identifier), slider(sliderHasID ? identifier : std::string())};
}

std::size_t utf16Length(const std::string& text) { return Unicode::utf16Length(text); }

// The panel of the brush tool that is on, at the top of the scroll area (none while no tool is on).
SimulatedAXNode::Ptr toolPanel(SimulatedLightroom& lightroom, const SimulatedAXNode::Ptr& area) {
    auto panel = lightroom.brushPanel().groupNode();
    // A panel that was destroyed, hangs in another scroll area or has no frame counts as no panel,
    // so nothing is placed relative to it.
    if (!panel || !panel->isValid() || panel->parent() != area || !panel->frame()) return nullptr;
    return panel;
}

}  // namespace

// Only the reference is stored, so the Lightroom object has to outlive this one. No rows appear
// before show() is called.
SimulatedLightroomDevelopLabels::SimulatedLightroomDevelopLabels(SimulatedLightroom& lightroom) : lightroom_(lightroom) {}

std::vector<Row> SimulatedLightroomDevelopLabels::defaultLayout() {
    // This caption is narrow and tall, in place of one line across the row. Its 46 points make the
    // row at least 50 high in rebuild().
    Row wrapped = caption("AgDevelop/CameraRawPanel/Effects/PostCrop");
    wrapped.front().height = 46;
    wrapped.front().width = kCaptionWidth;
    // Some captions repeat on purpose of the layout's structure: the "Detail/Amount" key stands
    // for Sharpness, GrainAmount and PostCropVignetteAmount, in this order. text() tells them
    // apart by occurrence 0, 1 and 2, so inserting or moving a row can change which one a caller
    // gets. The three color rows carry their identifier on the caption only.
    return {
        header("AgCameraRawNamedSettings/SaveNamedDialog/Basic"),
        Row{statik("AgDevelop/CameraRawPanel/Profile"), popUp()},
        Row{statik("AgCameraRawUI/WhiteBalance/Short"), popUp()},
        control("AgCameraRawUI/Temp", "Temperature"),
        control("AgCameraRawUI/Tint", "Tint"),
        caption("AgDevelop/CameraRawPanel/Basic/Tone"),
        control("AgCameraRawUI/Exposure", "Exposure2012"),
        control("AgCameraRawUI/Contrast", "Contrast2012"),
        caption("AgDevelop/CameraRawPanel/Basic/Presence"),
        control("AgCameraRawUI/Texture", "Texture"),
        header("AgDevelop/ColorAdjustments/ColorMixer/Title"),
        caption("AgCameraRawUI/HSLAdjustment/Hue"),
        control("AgCameraRawUI/HSLAdjustment/Red", "HueAdjustmentRed", false),
        control("AgCameraRawUI/HSLAdjustment/Orange", "HueAdjustmentOrange", false),
        control("AgCameraRawUI/HSLAdjustment/Yellow", "HueAdjustmentYellow", false),
        header("AgCameraRawNamedSettings/SaveNamedDialog/Detail"),
        caption("AgDevelop/CameraRawPanel/Detail/Sharpening"),
        control("AgDevelop/CameraRawPanel/Detail/Amount", "Sharpness"),
        caption("AgDevelop/CameraRawPanel/Detail/NoiseReduction"),
        control("AgDevelop/CameraRawPanel/Detail/Luminance", "LuminanceSmoothing"),
        header("AgCameraRawNamedSettings/SaveNamedDialog/LensCorrections"),
        Row{statik("AgDevelop/CameraRawPanel/LensCorrection/LensMake"), popUp()},
        Row{statik("AgDevelop/CameraRawPanel/LensCorrection/LensProfileFilename"), popUp()},
        control("AgDevelop/CameraRawPanel/LensCorrection/Distortion", "LensProfileDistortionScale"),
        header("AgCameraRawNamedSettings/SaveNamedDialog/Transform"),
        caption("AgDevelop/CameraRawPanel/Transform"),
        control("AgDevelop/CameraRawPanel/Transform/Vertical", "PerspectiveVertical"),
        header("AgCameraRawNamedSettings/SaveNamedDialog/Effects"),
        caption("AgDevelop/CameraRawPanel/Detail/Grain"),
        control("AgDevelop/CameraRawPanel/Detail/Amount", "GrainAmount"),
        control("AgDevelop/CameraRawPanel/Detail/Size", "GrainSize"),
        control("AgDevelop/CameraRawPanel/Detail/Roughness", "GrainFrequency"),
        wrapped,
        control("AgDevelop/CameraRawPanel/Detail/Amount", "PostCropVignetteAmount"),
    };
}

std::vector<Row> SimulatedLightroomDevelopLabels::maskLayout(const std::string& maskName) {
    // The sliders here have no identifiers and can be told apart only by the captions beside them,
    // several of which repeat: Exposure occurs once for the mask and once more under the last
    // header. The one identifier in this layout, "GrainSize", is on a caption.
    return {
        Row{statik(maskName), statik("AgDevelop/Localized/Mask/Kind", {}, 40), statik("AgDevelop/Localized/Mask/Count", {}, 40),
            Element{AXRole::popUpButton, {}, {}, 60, 16}},
        Row{statik("AgCameraRawUI/GrainAmount"), slider()},
        Row{statik("AgDevelop/CameraRawPanel/Basic/Tone"), statik("AgDevelop/Localized/Mask/Reset", {}, 40)},
        Row{statik("AgCameraRawUI/Exposure"), slider()},
        Row{statik("AgDevelop/Localized/Color"), button()},
        Row{statik("AgDevelop/Localized/Hue"), Element{AXRole::textField, {}, {}, 40, 16}},
        Row{statik("AgDevelop/Localized/Color"), statik("AgDevelop/Localized/Mask/Reset", {}, 40)},
        Row{statik("AgDevelop/Localized/Grain/Label"), statik("AgDevelop/Localized/Mask/Reset", {}, 40)},
        Row{statik("AgCameraRawUI/GrainAmount"), slider()},
        Row{statik("AgDevelop/CameraRawPanel/Detail/Size", "GrainSize"), slider()},
        header("AgDevelop/Panel/BasicAdjustments"),
        Row{statik("AgCameraRawUI/Exposure"), slider()},
    };
}

std::string SimulatedLightroomDevelopLabels::displayed(const std::string& keyOrText) const {
    const auto& table = SimulatedLightroomStrings::table("en");
    // The English table decides what counts as a key, whatever the interface language. Other text,
    // such as a mask's name, is shown unchanged, and so is a key that the English table lacks.
    const bool known = std::any_of(table.begin(), table.end(), [&](const auto& entry) { return entry.first == keyOrText; });
    return known ? SimulatedLightroomStrings::label(lightroom_.interfaceLanguage(), keyOrText) : keyOrText;
}

void SimulatedLightroomDevelopLabels::show(const std::vector<Row>& rows) {
    // The rows are kept so that rebuild() can lay them out again later, for instance in another
    // language or below a different tool panel.
    shown_ = rows;
    rebuild();
}

void SimulatedLightroomDevelopLabels::rebuild() {
    // The old nodes are dropped before any early return. Without rows, a window or a scroll area,
    // text() and identified() then find nothing rather than nodes of an earlier layout.
    if (group_) group_->destroy();
    group_.reset();
    nodes_.clear();
    if (!shown_) return;
    const std::vector<Row>& rows = *shown_;
    auto window = lightroom_.rightPanelWindowNode();
    if (!window || !window->isValid()) return;
    SimulatedAXNode::Ptr area;
    for (const auto& child : window->children()) {
        // The loop does not stop at a match, so the last scroll area of the window is the one
        // used.
        if (child->role() == AXRole::scrollArea) area = child;
    }
    if (!area || !area->frame()) return;
    const Rect bounds = *area->frame();
    // First in the scroll area, before the Basic panel that the window shows without them; only
    // the panel of a brush tool that is on stays above them.
    group_ = area->addChild(AXRole::group, 0);
    double y = bounds.minY();
    // While a brush tool's panel shows, the rows start one gap below its lower edge instead of at
    // the top of the area.
    if (auto tool = toolPanel(lightroom_, area)) y = tool->frame()->maxY() + kPanelGap;
    const double top = y;
    for (const auto& row : rows) {
        // In an area starting at x = 1000, a control row puts its caption at 1008. The caption is
        // 110 wide and 4 points of space follow, so the slider starts at 1122.
        double x = bounds.minX() + kInset;
        double rowHeight = kRowHeight;
        for (const auto& element : row) {
            auto node = group_->addChild(element.role);
            // kRestOfRow is a marker, not a width: the element then reaches to the right margin.
            // In an area from 1000 to 1300, one starting at 1008 becomes 1300 - 8 - 1008 = 284
            // wide.
            const double width = element.width == kRestOfRow ? bounds.maxX() - kInset - x : element.width;
            node->setFrame(Rect(x, y + 2, width, element.height));
            if (!element.identifier.empty()) node->set(AXAttribute::identifier, element.identifier);
            if (element.role == AXRole::staticText) {
                node->set(AXAttribute::value, displayed(element.text));
                // The handler is stored on the node it measures. A shared pointer in it would make
                // the node own itself and never be freed, hence the weak one. The handler also
                // uses this object directly, which must therefore live as long as the nodes can be
                // asked.
                std::weak_ptr<SimulatedAXNode> weak = node;
                node->setParameterized(AXParameterizedAttribute::boundsForRange,
                                       [this, weak](const AXTextRange& range, AXValue& value) -> AXError {
                                           auto target = weak.lock();
                                           // mode_ is read at the time of each request, so
                                           // changing it takes effect without a rebuild.
                                           if (!target || mode_ == TextBounds::unreadable) {
                                               return kAXErrorAttributeUnsupported;
                                           }
                                           auto area = ink(target);
                                           // Only ranges that begin at the first character are
                                           // answered. The length is not looked at: the bounds are
                                           // those of the whole text.
                                           if (!area || range.location != 0) return kAXErrorIllegalArgument;
                                           // The call still succeeds in this mode, so a caller
                                           // notices the bad answer only by checking the width.
                                           if (mode_ == TextBounds::invalid) area->size.width = 0;
                                           value = AXValue(*area);
                                           return kAXErrorSuccess;
                                       });
            }
            if (element.role == AXRole::button) {
                // The press does nothing; the action is there so that the button offers one.
                node->setAction(AXAction::press, [] {});
                if (!element.text.empty()) node->set(AXAttribute::title, displayed(element.text));
            }
            // Nodes are added row by row and left to right. text() counts occurrences in this
            // order.
            nodes_.push_back(node);
            x += width + 4;
            // Elements sit 2 points below the top of their row, and the 4 added here leave the
            // same 2 below the tallest one.
            rowHeight = std::max(rowHeight, element.height + 4);
        }
        y += rowHeight;
    }
    // The group's height is known only after the last row, so its frame is set at the end.
    group_->setFrame(Rect(bounds.minX(), top, bounds.width(), y - top));
    stackBelow(area, y + kPanelGap);
    // Their sliders show the current photo's values.
    lightroom_.showDevelopValues();
}

void SimulatedLightroomDevelopLabels::stackBelow(const SimulatedAXNode::Ptr& area, double top) {
    // The scroll area's other panels keep their layout among themselves and start at `top`.
    const auto tool = toolPanel(lightroom_, area);
    // Without a tool panel the second comparison is against null and matches no child.
    auto stays = [&](const SimulatedAXNode::Ptr& child) { return child == group_ || child == tool; };
    std::optional<double> first;
    for (const auto& child : area->children()) {
        if (stays(child)) continue;
        // The topmost edge is taken from the frames, not from the order of the children. A panel
        // without a frame has no say in it.
        if (auto frame = child->frame()) first = std::min(first.value_or(frame->minY()), frame->minY());
    }
    if (!first) return;
    // With panels at 300 and 420 and a top of 500, both move by 200, to 500 and 620, and keep
    // their distance. A second call with the same top moves nothing, and a smaller top moves them
    // back up.
    const double dy = top - *first;
    for (const auto& child : area->children()) {
        if (!stays(child)) child->moveBy(0, dy);
    }
}

std::optional<Rect> SimulatedLightroomDevelopLabels::ink(const SimulatedAXNode::Ptr& node) const {
    // No bounds are given for other roles, or for a caption without a frame or a text value.
    if (!node || node->role() != AXRole::staticText) return std::nullopt;
    auto frame = node->frame();
    auto value = node->storedValue(AXAttribute::value);
    if (!frame || !value || !value->string()) return std::nullopt;
    // The width is an estimate: a fixed width for each UTF-16 unit, limited to the frame. Counting
    // bytes would make "Größe" 7 units wide instead of 5, as two of its letters take two bytes
    // each in UTF-8.
    const double width = std::min(frame->width(), kGlyphWidth * static_cast<double>(utf16Length(*value->string())));
    // A frame this tall stands for wrapped text and is taken as filled entirely. Otherwise the
    // text is one line, starting at the left edge and centred vertically.
    if (frame->height() > 2 * kInkHeight) return Rect(frame->minX(), frame->minY(), frame->width(), frame->height());
    return Rect(frame->minX(), frame->midY() - kInkHeight / 2, width, kInkHeight);
}

SimulatedAXNode::Ptr SimulatedLightroomDevelopLabels::text(const std::string& keyOrText, int occurrence) const {
    // The comparison uses the displayed wording, not the key, so captions with different keys but
    // the same wording all count as occurrences.
    const std::string wanted = displayed(keyOrText);
    for (const auto& node : nodes_) {
        if (!node->isValid() || node->role() != AXRole::staticText) continue;
        auto value = node->storedValue(AXAttribute::value);
        // The && makes the countdown run only on a matching caption. With occurrence 1, the first
        // match compares 1 with 0 and leaves 0, and the second match is returned.
        if (value && value->string() && *value->string() == wanted && occurrence-- == 0) return node;
    }
    return nullptr;
}

SimulatedAXNode::Ptr SimulatedLightroomDevelopLabels::identified(const std::string& identifier) const {
    for (const auto& node : nodes_) {
        if (!node->isValid()) continue;
        auto value = node->storedValue(AXAttribute::identifier);
        // The first node in layout order wins. In a row whose caption and slider share an
        // identifier that is the caption, not the slider.
        if (value && value->string() && *value->string() == identifier) return node;
    }
    return nullptr;
}

}  // namespace kestrune

namespace kestrune {

const SimulatedLightroomStrings::Table& SimulatedLightroomStrings::developLabels(const std::string& language) {
    // The tables are built once, on the first call, and live until the program ends, so the
    // returned reference stays usable. All three hold the same keys; a new key belongs in each of
    // them, and displayed() relies on the English wording to recognise keys.
    static const Table english = {
        {"AgDevelop/CameraRawPanel/Profile", "Profile"},
        {"AgDevelop/CameraRawPanel/Detail/Sharpening", "Sharpening"},
        {"AgDevelop/CameraRawPanel/Detail/Amount", "Amount"},
        {"AgDevelop/CameraRawPanel/Detail/NoiseReduction", "Noise Reduction"},
        {"AgDevelop/CameraRawPanel/Detail/Luminance", "Luminance"},
        {"AgCameraRawNamedSettings/SaveNamedDialog/Detail", "Detail"},
        {"AgCameraRawNamedSettings/SaveNamedDialog/LensCorrections", "Lens Corrections"},
        {"AgCameraRawNamedSettings/SaveNamedDialog/Effects", "Effects"},
        {"AgDevelop/CameraRawPanel/LensCorrection/LensMake", "Make"},
        {"AgDevelop/CameraRawPanel/LensCorrection/LensProfileFilename", "Profile"},
        {"AgDevelop/CameraRawPanel/LensCorrection/Distortion", "Distortion"},
        {"AgDevelop/CameraRawPanel/Transform", "Transform"},
        {"AgDevelop/CameraRawPanel/Transform/Vertical", "Vertical"},
        {"AgDevelop/CameraRawPanel/Detail/Grain", "Grain"},
        {"AgDevelop/CameraRawPanel/Detail/Size", "Size"},
        {"AgDevelop/CameraRawPanel/Detail/Roughness", "Roughness"},
        {"AgDevelop/CameraRawPanel/Effects/PostCrop", "Post-Crop Vignetting"},
        {"AgDevelop/Localized/Mask/Kind", "Brush"},
        {"AgDevelop/Localized/Mask/Count", "1 of 1"},
        {"AgDevelop/Localized/Mask/Reset", "Reset"},
        {"AgCameraRawUI/GrainAmount", "Amount"},
        {"AgDevelop/Localized/Color", "Color"},
        {"AgDevelop/Localized/Hue", "Hue"},
        {"AgDevelop/Localized/Grain/Label", "Grain"},
        {"AgDevelop/Panel/BasicAdjustments", "Basic"},
        {"AgDevelop/Localized/MaskGroup/Panel/Title", "Masks"},
        {"AgDevelop/Localized/MaskGroup/Window/Title", "Masks"},
        {"AgDevelop/Localized/MaskGroup/AddMaskGroup", "Create New Mask"},
    };
    // Keys that read alike in English can differ here: "Detail/Amount" is "Betrag" and
    // "GrainAmount" is "Stärke". Merging such keys would lose the distinction.
    static const Table german = {
        {"AgDevelop/CameraRawPanel/Profile", "Profil"},
        {"AgDevelop/CameraRawPanel/Detail/Sharpening", "Schärfen"},
        {"AgDevelop/CameraRawPanel/Detail/Amount", "Betrag"},
        {"AgDevelop/CameraRawPanel/Detail/NoiseReduction", "Rauschreduzierung"},
        {"AgDevelop/CameraRawPanel/Detail/Luminance", "Luminanz"},
        {"AgCameraRawNamedSettings/SaveNamedDialog/Detail", "Details"},
        {"AgCameraRawNamedSettings/SaveNamedDialog/LensCorrections", "Objektivkorrekturen"},
        {"AgCameraRawNamedSettings/SaveNamedDialog/Effects", "Effekte"},
        {"AgDevelop/CameraRawPanel/LensCorrection/LensMake", "Hersteller"},
        {"AgDevelop/CameraRawPanel/LensCorrection/LensProfileFilename", "Profil"},
        {"AgDevelop/CameraRawPanel/LensCorrection/Distortion", "Verzerrung"},
        {"AgDevelop/CameraRawPanel/Transform", "Transformieren"},
        {"AgDevelop/CameraRawPanel/Transform/Vertical", "Vertikal"},
        {"AgDevelop/CameraRawPanel/Detail/Grain", "Körnung"},
        {"AgDevelop/CameraRawPanel/Detail/Size", "Größe"},
        {"AgDevelop/CameraRawPanel/Detail/Roughness", "Unregelmäßigkeit"},
        {"AgDevelop/CameraRawPanel/Effects/PostCrop", "Vignettierung nach Freistellen"},
        {"AgDevelop/Localized/Mask/Kind", "Pinsel"},
        {"AgDevelop/Localized/Mask/Count", "1 von 1"},
        {"AgDevelop/Localized/Mask/Reset", "Zurücksetzen"},
        {"AgCameraRawUI/GrainAmount", "Stärke"},
        {"AgDevelop/Localized/Color", "Farbe"},
        {"AgDevelop/Localized/Hue", "Farbton"},
        {"AgDevelop/Localized/Grain/Label", "Körnung"},
        {"AgDevelop/Panel/BasicAdjustments", "Grundeinstellungen"},
        {"AgDevelop/Localized/MaskGroup/Panel/Title", "Masken"},
        {"AgDevelop/Localized/MaskGroup/Window/Title", "Masken"},
        {"AgDevelop/Localized/MaskGroup/AddMaskGroup", "Neue Maske erstellen"},
    };
    // Here the same two keys share one wording again. In a layout that used both, the occurrence
    // number text() needs would therefore depend on the language.
    static const Table russian = {
        {"AgDevelop/CameraRawPanel/Profile", "Профиль"},
        {"AgDevelop/CameraRawPanel/Detail/Sharpening", "Резкость"},
        {"AgDevelop/CameraRawPanel/Detail/Amount", "Количество"},
        {"AgDevelop/CameraRawPanel/Detail/NoiseReduction", "Уменьшение шума"},
        {"AgDevelop/CameraRawPanel/Detail/Luminance", "Яркость"},
        {"AgCameraRawNamedSettings/SaveNamedDialog/Detail", "Детали"},
        {"AgCameraRawNamedSettings/SaveNamedDialog/LensCorrections", "Коррекция объектива"},
        {"AgCameraRawNamedSettings/SaveNamedDialog/Effects", "Эффекты"},
        {"AgDevelop/CameraRawPanel/LensCorrection/LensMake", "Производитель"},
        {"AgDevelop/CameraRawPanel/LensCorrection/LensProfileFilename", "Профиль"},
        {"AgDevelop/CameraRawPanel/LensCorrection/Distortion", "Дисторсия"},
        {"AgDevelop/CameraRawPanel/Transform", "Трансформирование"},
        {"AgDevelop/CameraRawPanel/Transform/Vertical", "По вертикали"},
        {"AgDevelop/CameraRawPanel/Detail/Grain", "Зерно"},
        {"AgDevelop/CameraRawPanel/Detail/Size", "Размер"},
        {"AgDevelop/CameraRawPanel/Detail/Roughness", "Неровность"},
        {"AgDevelop/CameraRawPanel/Effects/PostCrop", "Виньетирование после обрезки"},
        {"AgDevelop/Localized/Mask/Kind", "Кисть"},
        {"AgDevelop/Localized/Mask/Count", "1 из 1"},
        {"AgDevelop/Localized/Mask/Reset", "Сбросить"},
        {"AgCameraRawUI/GrainAmount", "Количество"},
        {"AgDevelop/Localized/Color", "Цвет"},
        {"AgDevelop/Localized/Hue", "Цветовой тон"},
        {"AgDevelop/Localized/Grain/Label", "Зерно"},
        {"AgDevelop/Panel/BasicAdjustments", "Основные"},
        {"AgDevelop/Localized/MaskGroup/Panel/Title", "Маски"},
        {"AgDevelop/Localized/MaskGroup/Window/Title", "Маски"},
        {"AgDevelop/Localized/MaskGroup/AddMaskGroup", "Создать новую маску"},
    };
    // The match is exact and anything else gets English, so "de" selects the German table while
    // "de-DE" does not.
    if (language == "de") return german;
    if (language == "ru") return russian;
    return english;
}

}  // namespace kestrune

namespace kestrune {

SimulatedLightroomDevelopLabels& SimulatedLightroom::developLabels() {
    // Created on first use, after which every caller shares the same object and its rows. The
    // check takes no lock, so first calls from two threads must not overlap.
    if (!developLabels_) developLabels_ = std::make_unique<SimulatedLightroomDevelopLabels>(*this);
    return *developLabels_;
}

}  // namespace kestrune
