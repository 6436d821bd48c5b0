#include "Simulator/SimulatedLightroomDevelop.hpp"

#include "Simulator/SimulatedLightroom.hpp"
#include "Simulator/SimulatedLightroomStrings.hpp"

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

}  // namespace

SimulatedLightroomDevelop::SimulatedLightroomDevelop(SimulatedLightroom& lightroom, SimulatedAccessibility& accessibility)
    : lightroom_(lightroom), accessibility_(accessibility) {
    for (const char* owner : {"4711", "4712", "4713"}) photos_.push_back(Photo{owner});
}

void SimulatedLightroomDevelop::select(std::size_t index) {
    if (index < photos_.size()) index_ = index;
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
    selections_.push_back(mode);
    showMode();
}

void SimulatedLightroomDevelop::showMode() {
    if (popup_ && popup_->isValid()) {
        popup_->set(AXAttribute::value, SimulatedLightroomStrings::label(lightroom_.interfaceLanguage(), popupWord(overlay_)));
    }
}

void SimulatedLightroomDevelop::buildToolbar(const SimulatedAXNode::Ptr& mainWindow) {
    popup_.reset();
    if (!mainWindow || switches_.popupMissing) return;
    const std::string language = lightroom_.interfaceLanguage();
    auto toolbar = mainWindow->addChild(AXRole::group);
    auto level = toolbar;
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

void SimulatedLightroomDevelop::received(const SessionEvent& event) {
    if (event.type() != SessionEventType::keyDown || event.flags() & SessionEventFlags::modifierKeys) return;
    switch (event.keyCode()) {
        case 123:
        case 126:
            if (index_ > 0) --index_;
            return;
        case 124:
        case 125:
            if (index_ + 1 < photos_.size()) ++index_;
            return;
        default:
            return;
    }
}

}  // namespace kestrune
