/*
 * Turns left mouse presses into module switches and photo selections, using rectangles computed
 * from the main window's frame on each call. A press is tested against the module names first and
 * then the cells, where the plain, Shift or Command rule applies. The selected set is kept here
 * while its size is also Lightroom's own count, so code that changes the set must pass on the new
 * size, or isSelected() falls back to a run from the current photo.
 */
#include "Simulator/SimulatedLightroomFilmstrip.hpp"

#include "Simulator/SimulatedLightroom.hpp"

#include <algorithm>

namespace kestrune {

SimulatedLightroomFilmstrip::SimulatedLightroomFilmstrip(SimulatedLightroom& lightroom) : lightroom_(lightroom) {}

Rect SimulatedLightroomFilmstrip::moduleFrame(std::size_t module) const {
    // Names are 100 points wide at a step of 110, so module 0 starts 530 points left of the
    // window's right edge and module 1 starts 420.
    const Rect main = lightroom_.mainWindowFrame();
    return Rect(main.maxX() - 310 - 220 + 110 * double(module), main.minY() + 8, 100, 26);
}

Rect SimulatedLightroomFilmstrip::stripFrame() const {
    const Rect main = lightroom_.mainWindowFrame();
    return Rect(main.minX() + 260, main.maxY() - 50, main.width() - 560, 50);
}

Rect SimulatedLightroomFilmstrip::cellFrame(std::size_t photo) const {
    const Rect strip = stripFrame();
    return Rect(strip.minX() + 10 + 80 * double(photo), strip.minY() + 5, 72, 40);
}

bool SimulatedLightroomFilmstrip::isSelected(std::size_t photo) const {
    // A negative count becomes zero, so the conversion to an unsigned size can't wrap to a huge
    // number.
    const auto count = static_cast<std::size_t>(std::max(0, lightroom_.selectedPhotos()));
    if (selection_.size() == count && (count == 0 || selection_.count(lightroom_.develop().index()))) {
        return selection_.count(photo) > 0;
    }
    // With photo 2 current and a count of 3, photos 2, 3 and 4 are selected.
    const std::size_t first = lightroom_.develop().index();
    return photo >= first && photo < first + count;
}

void SimulatedLightroomFilmstrip::received(const SessionEvent& event) {
    if (event.type() != SessionEventType::leftMouseDown) return;
    const Point at = event.location();
    for (std::size_t module = 0; module < std::size(kModules); ++module) {
        if (moduleFrame(module).contains(at)) {
            if (lightroom_.module() != kModules[module]) lightroom_.setModule(kModules[module]);
            return;
        }
    }
    for (std::size_t photo = 0; photo < lightroom_.develop().photos().size(); ++photo) {
        if (cellFrame(photo).contains(at)) return click(photo, event.flags());
    }
}

void SimulatedLightroomFilmstrip::click(std::size_t photo, std::uint64_t flags) {
    auto& develop = lightroom_.develop();
    // Starts from what isSelected() reports, not from selection_, so a Command-click also extends
    // a run that came from the count alone.
    std::set<std::size_t> selection;
    for (std::size_t index = 0; index < develop.photos().size(); ++index) {
        if (isSelected(index)) selection.insert(index);
    }
    const std::size_t current = develop.index();
    if (flags & SessionEventFlags::shift) {
        selection.clear();
        for (std::size_t index = std::min(current, photo); index <= std::max(current, photo); ++index) selection.insert(index);
    } else if (flags & SessionEventFlags::command) {
        if (photo == current) return;
        if (!selection.erase(photo)) selection.insert(photo);
        selection.insert(current);
    } else {
        return selectOnly(photo);
    }
    selection_ = std::move(selection);
    lightroom_.setSelectedPhotos(static_cast<int>(selection_.size()));
}

void SimulatedLightroomFilmstrip::selectOnly(std::size_t photo) {
    if (photo >= lightroom_.develop().photos().size()) return;
    lightroom_.develop().select(photo);
    selection_ = {photo};
    lightroom_.setSelectedPhotos(1);
}

void SimulatedLightroomFilmstrip::selectAll() {
    selection_.clear();
    for (std::size_t index = 0; index < lightroom_.develop().photos().size(); ++index) selection_.insert(index);
    lightroom_.setSelectedPhotos(static_cast<int>(selection_.size()));
}

void SimulatedLightroomFilmstrip::selectNone() {
    // The empty set agrees with a count of zero, so isSelected() is false for the current photo
    // too.
    selection_.clear();
    lightroom_.setSelectedPhotos(0);
}

}  // namespace kestrune
