/*
 * Keeps the simulated photos with their Develop settings and lets slider drags, arrow keys,
 * automatic corrections and catalog text change them. Settings are read and written through
 * Photo::value() and Photo::setValue(), which hide whether a setting sits in a field or in the
 * map. Edits end in changed(), which refreshes the panels and reports the catalog as changed,
 * while restoring a catalog only refreshes. A drag spans several events: the mouse press picks the
 * slider and the later events reuse it. The Tool Overlay mode is held apart from its pop-up node,
 * which may be absent or rebuilt.
 */
#include "Simulator/SimulatedLightroomDevelop.hpp"

#include "Platform/Unicode.hpp"
#include "Simulator/SimulatedDevelopSettings.hpp"
#include "Simulator/SimulatedLightroom.hpp"
#include "Simulator/SimulatedLightroomStrings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <utility>

namespace kestrune {
namespace {

const char* popupWord(SimulatedLightroomDevelop::ToolOverlay mode) {
    switch (mode) {
        case SimulatedLightroomDevelop::ToolOverlay::always:
            return "AgDevelop/Toolbar/OverlayItem/Always";
        case SimulatedLightroomDevelop::ToolOverlay::selected:
            return "AgDevelop/Toolbar/OverlayItem/Selected";
        case SimulatedLightroomDevelop::ToolOverlay::never:
            return "AgDevelop/Toolbar/OverlayItem/Never";
        case SimulatedLightroomDevelop::ToolOverlay::autoShow:
            break;
    }
    return "AgDevelop/Toolbar/OverlayItem/Auto";
}

// The settings a photo holds in fields of their own (a const photo gives const fields).
template <typename PhotoType>
auto field(PhotoType& photo, const std::string& key) -> decltype(&photo.exposure) {
    // The pointer leads into the photo itself, so writing through it changes the photo. Null sends
    // the caller to the settings map.
    if (key == "Exposure2012") return &photo.exposure;
    if (key == "Temperature") return &photo.temperature;
    if (key == "Tint") return &photo.tint;
    if (key == "CropAngle") return &photo.angle;
    return nullptr;
}

std::string identifierOf(const SimulatedAXNode& node) {
    auto stored = node.storedValue(AXAttribute::identifier);
    return stored && stored->string() ? *stored->string() : std::string();
}

SimulatedAXNode::Ptr findSlider(const SimulatedAXNode::Ptr& node, Point point) {
    // A slider ends the descent whether it matches or not. One whose identifier names no setting
    // is passed over and the search goes on with its siblings. Frames of groups are not tested, so
    // they cannot hide a slider inside them.
    if (node->role() == AXRole::slider) {
        auto frame = node->frame();
        return frame && frame->contains(point) && SimulatedDevelopSettings::find(identifierOf(*node)) ? node : nullptr;
    }
    for (const auto& child : node->children()) {
        if (auto found = findSlider(child, point)) return found;
    }
    return nullptr;
}

}  // namespace

double SimulatedLightroomDevelop::Photo::value(const std::string& key) const {
    // The fields win over the map, and reading them needs no entry in the settings table.
    if (const double* own = field(*this, key)) return *own;
    const auto* setting = SimulatedDevelopSettings::find(key);
    if (!setting) return 0;
    auto held = settings.find(key);
    return held == settings.end() ? setting->initial : held->second;
}

void SimulatedLightroomDevelop::Photo::setValue(const std::string& key, double value) {
    const auto* setting = SimulatedDevelopSettings::find(key);
    // std::clamp would let NaN through, because every comparison with it is false. Infinities are
    // dropped too, not clamped. The keys with fields of their own also need a table entry here, or
    // the write is ignored.
    if (!setting || !std::isfinite(value)) return;
    value = std::clamp(value, setting->minimum, setting->maximum);
    if (double* own = field(*this, key)) {
        *own = value;
    } else {
        settings[key] = value;
    }
}

SimulatedLightroomDevelop::SimulatedLightroomDevelop(SimulatedLightroom& lightroom, SimulatedAccessibility& accessibility)
    : lightroom_(lightroom), accessibility_(accessibility) {
    for (const char* owner : {"4711", "4712", "4713"}) photos_.push_back(Photo{owner});
}

void SimulatedLightroomDevelop::select(std::size_t index) {
    // An index past the end is ignored, which is what stops the forward arrow keys at the last
    // photo.
    if (index >= photos_.size() || index == index_) return;
    index_ = index;
    changed();
}

std::vector<std::size_t> SimulatedLightroomDevelop::otherSelected() const {
    std::vector<std::size_t> others;
    for (std::size_t index = 0; index < photos_.size(); ++index) {
        // The current photo is left out even though the filmstrip may count it as selected.
        if (index != index_ && lightroom_.filmstrip().isSelected(index)) others.push_back(index);
    }
    return others;
}

bool SimulatedLightroomDevelop::copyToSelected(const std::vector<std::string>& keys) {
    if (photos_.empty()) return false;
    const Photo& from = current();
    bool copied = false;
    for (std::size_t index : otherSelected()) {
        for (const auto& key : keys) {
            // Equal values are skipped so that the answer tells of real differences. An unknown
            // key reads 0 on both sides and is therefore never counted as copied.
            if (photos_[index].value(key) == from.value(key)) continue;
            photos_[index].setValue(key, from.value(key));
            copied = true;
        }
    }
    // One notification covers all photos and keys, and none is sent when nothing differed.
    if (copied) changed();
    return copied;
}

void SimulatedLightroomDevelop::changed() {
    lightroom_.showDevelopValues();
    lightroom_.catalogChanged();
}

void SimulatedLightroomDevelop::autoTone(std::size_t index) {
    if (index >= photos_.size()) return;
    // The tone the analysis finds for every simulated picture: a little under-exposed and flat.
    const std::pair<const char*, double> tone[] = {{"Exposure2012", 0.45}, {"Contrast2012", 8},  {"Highlights2012", -24},
                                                   {"Shadows2012", 18},    {"Whites2012", 6},    {"Blacks2012", -4}};
    // The values replace what the photo had and are not added to it, so a second run gives the
    // same result.
    for (const auto& [key, value] : tone) photos_[index].setValue(key, value);
    changed();
}

void SimulatedLightroomDevelop::autoWhiteBalance(std::size_t index) {
    if (index >= photos_.size()) return;
    photos_[index].setValue("Temperature", 5100);
    photos_[index].setValue("Tint", 4);
    changed();
}

void SimulatedLightroomDevelop::resetCrop(std::size_t index) {
    if (index >= photos_.size()) return;
    photos_[index].setValue("CropAngle", 0);
    changed();
}

std::string SimulatedLightroomDevelop::catalogText() const {
    std::string text = "simulated-catalog-v1\n";
    auto number = [](double value) {
        char buffer[64];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, whatever the locale: 0.45 becomes "0.45".
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return error == std::errc() ? std::string(buffer, end) : std::string("0");
    };
    for (const auto& photo : photos_) {
        // Going through the settings table, not the photo's map, takes in the settings held in
        // fields as well.
        for (const auto& setting : SimulatedDevelopSettings::all()) {
            const double value = photo.value(setting.key);
            if (value != setting.initial) text += photo.owner + "\t" + setting.key + "\t" + number(value) + "\n";
        }
        if (photo.rating != 0) text += photo.owner + "\tRating\t" + std::to_string(photo.rating) + "\n";
    }
    return text;
}

bool SimulatedLightroomDevelop::restoreCatalog(const std::string& text) {
    constexpr std::string_view kHeader = "simulated-catalog-v1\n";
    // Text too short for the header fails the comparison, so back() is never called on empty text.
    // The required last newline guarantees that the search for a line end below finds one.
    if (text.compare(0, kHeader.size(), kHeader) != 0 || text.back() != '\n') return false;
    struct Entry {
        std::size_t photo;
        std::string key;
        double value;
    };
    // Entries are collected first and applied only after every line has passed, so a bad last line
    // leaves the photos untouched.
    std::vector<Entry> entries;
    for (std::size_t start = kHeader.size(); start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        const std::size_t first = line.find('\t');
        // With no first tab the search is skipped, since npos + 1 would wrap to 0 and start again
        // at the beginning of the line.
        const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
        if (second == std::string_view::npos) return false;
        const std::string_view owner = line.substr(0, first);
        const std::string key(line.substr(first + 1, second - first - 1));
        const std::string_view shown = line.substr(second + 1);
        const auto parsed = Unicode::parseDecimal(shown);
        if (!parsed) return false;
        const double value = *parsed;
        const auto photo = std::find_if(photos_.begin(), photos_.end(), [owner](const Photo& p) { return p.owner == owner; });
        const bool rating = key == "Rating";
        // The key and value are checked even when the owner is unknown, so a malformed line for a
        // missing photo still refuses the whole text.
        if (!rating && !SimulatedDevelopSettings::find(key)) return false;
        // Ratings must be whole stars: 3 passes, 3.5 and 6 refuse the text. A setting outside its
        // range is accepted here and clamped by setValue().
        if (rating && (value < 0 || value > 5 || value != std::floor(value))) return false;
        // A photo no longer in the catalog is passed over.
        if (photo != photos_.end()) entries.push_back({std::size_t(photo - photos_.begin()), key, value});
    }
    for (const auto& entry : entries) {
        if (entry.key == "Rating") {
            photos_[entry.photo].rating = static_cast<int>(entry.value);
        } else {
            photos_[entry.photo].setValue(entry.key, entry.value);
        }
    }
    // This refreshes the panels without changed(), so values that came from the catalog are not
    // reported as a catalog change.
    if (!entries.empty()) lightroom_.showDevelopValues();
    return true;
}

const char* SimulatedLightroomDevelop::toString(ToolOverlay mode) {
    switch (mode) {
        case ToolOverlay::always:
            return "always";
        case ToolOverlay::selected:
            return "selected";
        case ToolOverlay::never:
            return "never";
        case ToolOverlay::autoShow:
            break;
    }
    return "auto";
}

void SimulatedLightroomDevelop::setToolOverlay(ToolOverlay mode) {
    overlay_ = mode;
    // Choosing the mode that is already on is recorded again.
    selections_.push_back(mode);
    showMode();
}

void SimulatedLightroomDevelop::showMode() {
    // Without a usable pop-up the mode is still kept in overlay_, and buildToolbar() shows it when
    // it makes a new one.
    if (popup_ && popup_->isValid()) {
        popup_->set(AXAttribute::value, SimulatedLightroomStrings::label(lightroom_.interfaceLanguage(), popupWord(overlay_)));
    }
}

void SimulatedLightroomDevelop::buildToolbar(const SimulatedAXNode::Ptr& mainWindow) {
    // Cleared before the early return, so popupNode() does not hand out the pop-up of an earlier
    // toolbar.
    popup_.reset();
    if (!mainWindow || switches_.popupMissing) return;
    const std::string language = lightroom_.interfaceLanguage();
    auto toolbar = mainWindow->addChild(AXRole::group);
    auto level = toolbar;
    // With the defaults, 24 groups are nested inside the toolbar's own group and 24 × 6 = 144
    // fillers stand beside them. The innermost group holds only the pop-up.
    for (int depth = 0; depth < switches_.popupDepth; ++depth) {
        // The way down comes first, the other elements after it (a search from the last child
        // meets them before it goes deeper).
        auto deeper = level->addChild(AXRole::group);
        for (int sibling = 0; sibling < switches_.siblingsPerLevel; ++sibling) {
            level->addChild(AXRole::staticText)->set(AXAttribute::value, "Filler " + std::to_string(sibling));
        }
        level = deeper;
    }
    popup_ = level->addChild("AXPopUpButton");
    popup_->set(AXAttribute::help, SimulatedLightroomStrings::label(language, "AgDevelop/Toolbar/OverlayItem/Tooltip"));
    showMode();
}

SimulatedAXNode::Ptr SimulatedLightroomDevelop::sliderAt(Point point) const {
    auto window = lightroom_.rightPanelWindowNode();
    if (!window || !window->isValid()) return nullptr;
    for (const auto& child : window->children()) {
        auto area = child->frame();
        // The scroll area's frame is the visible window onto the panels: a slider scrolled out of
        // it cannot be hit, even if its own frame contains the point.
        if (child->role() != AXRole::scrollArea || !area || !area->contains(point)) continue;
        return findSlider(child, point);
    }
    return nullptr;
}

void SimulatedLightroomDevelop::drag(Point point) {
    // Callers make sure dragged_ is set. The frame is read anew for each event, so a slider that
    // moved during the drag is measured where it is now.
    auto frame = dragged_->frame();
    const auto* setting = SimulatedDevelopSettings::find(identifierOf(*dragged_));
    if (!frame || !setting || photos_.empty() || !lightroom_.photoEditable()) return;
    // Where the knob's centre can travel, as the slider draws it.
    const double knob = std::min(5.0, frame->height() / 2);
    // A slider 150 wide and 16 high has a knob of 5 and a travel of 140. A point 40 from its left
    // edge gives (40 - 5) / 140 = 0.25, which is -50 in a range of -100 to 100. The minimum of 1
    // avoids dividing by zero on a very narrow slider.
    const double travel = std::max(1.0, frame->width() - 2 * knob);
    // Pulling past either end holds the setting at its minimum or maximum.
    const double share = std::clamp((point.x - frame->minX() - knob) / travel, 0.0, 1.0);
    // With 2 decimals the scale is 100, so 0.4567 is kept as 0.46.
    const double scale = std::pow(10.0, setting->decimals);
    const double value = std::round((setting->minimum + share * (setting->maximum - setting->minimum)) * scale) / scale;
    current().setValue(setting->key, value);
    if (lightroom_.autoSync()) {
        for (std::size_t index : otherSelected()) photos_[index].setValue(setting->key, value);
    }
    changed();
}

void SimulatedLightroomDevelop::received(const SessionEvent& event) {
    switch (event.type()) {
        case SessionEventType::leftMouseDown:
            // The slider is looked up only on the press. Later events move it even when the
            // pointer has left its frame.
            dragged_ = lightroom_.module() == "develop" ? sliderAt(event.location()) : nullptr;
            if (dragged_) drag(event.location());
            return;
        case SessionEventType::leftMouseDragged:
            // The interface may be rebuilt while the button is held, which leaves the node
            // invalid; the rest of the drag is then ignored.
            if (dragged_ && dragged_->isValid()) drag(event.location());
            return;
        case SessionEventType::leftMouseUp:
            if (dragged_ && dragged_->isValid()) drag(event.location());
            dragged_.reset();
            return;
        default:
            break;
    }
    // An arrow key pressed with a modifier does not step through the filmstrip.
    if (event.type() != SessionEventType::keyDown || event.flags() & SessionEventFlags::modifierKeys) return;
    switch (event.keyCode()) {
        // These are the macOS virtual key codes: 123 left, 126 up, 124 right, 125 down.
        case 123:
        case 126:
            if (index_ > 0) select(index_ - 1);
            return;
        case 124:
        case 125:
            select(index_ + 1);
            return;
        default:
            return;
    }
}

}  // namespace kestrune
