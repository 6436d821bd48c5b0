/*
 * Builds a simulated settings-synchronizing dialog as a tree of accessibility nodes, either a
 * sheet inside the main window or a window of its own. Buttons and checkboxes are recorded in a
 * shared list under their English titles, whatever language is displayed, and presses, fault
 * switches and queries find them there. A press runs the node's action, which changes checkbox
 * values, cancels, or submits. Submitting collects the checked titles, copies the matching develop
 * settings, closes the dialog and may then raise a second window with a question. The last
 * functions decide from module, selection and menu switches whether the dialog may open.
 */
#include "Simulator/SimulatedLightroomSyncDialog.hpp"

#include "Platform/RunLoop.hpp"
#include "Simulator/SimulatedDevelopSettings.hpp"
#include "Simulator/SimulatedLightroom.hpp"
#include "Simulator/SimulatedLightroomStrings.hpp"
#include "Simulator/SimulatedWindowServer.hpp"

#include <algorithm>
#include <functional>

namespace kestrune {
namespace {

constexpr const char* kTitleKey = "AgLibrary/Develop/SynchronizeTitle";
constexpr const char* kQuestionKey = "AgDevelop/PasteSettings/Dialogs/Masks/Title";
constexpr const char* kSynchronizeKey = "AgLibrary/Develop/SynchronizeAction";
constexpr const char* kCancelKey = "AgAppController/Cancel";
constexpr const char* kCheckAllKey = "AgCameraRawNamedSettings/NamedSettingsControls/CheckAll";
constexpr const char* kCheckNoneKey = "AgCameraRawNamedSettings/NamedSettingsControls/CheckNone";
constexpr double kWidth = 520;
constexpr double kHeight = 620;
// Vertical step between checkboxes. The 19 options take 19 * 22 = 418 of the 480 high options
// group, so a longer table or a larger step can outgrow the frame set in build().
constexpr double kRow = 22;

struct OptionSpec {
    // Doubles as the option's identity: the switches, the recorded controls and the lookup of
    // develop settings in submit() all use this text, so changing it affects more than the
    // caption.
    const char* english;
    const char* key;
    // The English title of the option this one is a part of, or empty for a top-level option. It
    // must match that title exactly, because toggle() and updateGroups() link parts to groups by
    // comparing strings.
    const char* group;
};

// The option checkboxes in the dialog's order: English title, Lightroom's key, the group.
constexpr OptionSpec kOptions[] = {
    {"Treatment and Profile", "AgCameraRawNamedSettings/SaveNamedDialog/TreatmentAndProfile", ""},
    {"White Balance", "AgCameraRawNamedSettings/SaveNamedDialog/WhiteBalance", ""},
    {"Exposure", "AgCameraRawNamedSettings/SaveNamedDialog/Exposure", ""},
    {"Contrast", "AgCameraRawNamedSettings/SaveNamedDialog/Contrast", ""},
    {"Tone Curve", "AgCameraRawNamedSettings/SaveNamedDialog/ToneCurve", ""},
    {"Color Grading", "AgCameraRawNamedSettings/SaveNamedDialog/ColorGrading", ""},
    {"Sharpening", "AgCameraRawNamedSettings/SaveNamedDialog/Sharpening", ""},
    {"Process Version", "AgCameraRawNamedSettings/SaveNamedDialog/ProcessVersion", ""},
    {"Calibration", "AgCameraRawNamedSettings/SaveNamedDialog/Calibration", ""},
    {"Transform", "AgCameraRawNamedSettings/SaveNamedDialog/Transform", ""},
    {"Upright Mode", "AgCameraRawNamedSettings/SaveNamedDialog/UprightMode", "Transform"},
    {"Upright Transforms", "AgCameraRawNamedSettings/SaveNamedDialog/UprightTransforms", "Transform"},
    {"Manual Transform", "AgCameraRawNamedSettings/SaveNamedDialog/ManualTransforms", "Transform"},
    {"Remove", "AgCameraRawNamedSettings/SaveNamedDialog/Remove", ""},
    {"Manual Remove", "AgCameraRawNamedSettings/SaveNamedDialog/ManualRemove", "Remove"},
    {"Crop", "AgCameraRawNamedSettings/SaveNamedDialog/Crop", ""},
    {"Straighten Angle", "AgCameraRawNamedSettings/SaveNamedDialog/StraightenAngle", "Crop"},
    {"Aspect Ratio", "AgCameraRawNamedSettings/SaveNamedDialog/CropAspectRatio", "Crop"},
    {"Masking", "AgCameraRawNamedSettings/SaveNamedDialog/MaskGroup", ""},
};

}  // namespace

SimulatedLightroomSyncDialog::SimulatedLightroomSyncDialog(SimulatedLightroom& lightroom, SimulatedAccessibility& accessibility,
                                                           SimulatedWindowServer& windowServer)
    : lightroom_(lightroom), accessibility_(accessibility), windowServer_(windowServer) {}

// English comes straight from the caller's text without a table lookup, and so does a text that
// has no key. Other languages go through the string table.
std::string SimulatedLightroomSyncDialog::label(const std::string& key, const std::string& english) const {
    const std::string language = lightroom_.interfaceLanguage();
    if (language == "en" || key.empty()) return english;
    return SimulatedLightroomStrings::label(language, key);
}

// Does nothing while the dialog is up or a delayed opening is pending, so repeated menu presses
// can't stack dialogs. The loop is kept because toggle() needs it later for relapsing checkboxes.
void SimulatedLightroomSyncDialog::open(RunLoop* loop) {
    if (dialog_ || pendingOpen_) return;
    loop_ = loop;
    switch (switches_.appearance) {
    case Switches::Appearance::prompt: build(); break;
    case Switches::Appearance::never: break;
    case Switches::Appearance::late:
        // Without a loop there is nothing to delay on, so the late dialog appears at once.
        if (!loop) return build();
        pendingOpen_ = true;
        loop->asyncAfter(switches_.lateBy, [this] {
            // The scheduled call isn't withdrawn by reset(); clearing the flag is what turns it
            // into a no-op. Lightroom may also have quit during the delay, hence the check for a
            // running application before building.
            if (!pendingOpen_) return;
            pendingOpen_ = false;
            if (lightroom_.isRunning()) build();
        });
        break;
    }
}

// Gives a node its counterpart in the window server and returns the window number, which the
// caller must keep to remove the window on closing. The node's frame has to be set beforehand,
// since the bounds and the starting origin are read from it here.
int SimulatedLightroomSyncDialog::windowFor(const SimulatedAXNode::Ptr& node, const std::string& title) {
    SimulatedWindow entry;
    entry.ownerPID = lightroom_.pid();
    entry.ownerName = SimulatedLightroom::kName;
    entry.bounds = node->frame().value_or(Rect());
    entry.name = title;
    const int number = windowServer_.addWindow(entry);
    // Lightroom moves the window where "AXPosition" is set, its contents with it.
    auto origin = std::make_shared<Point>(node->frame().value_or(Rect()).origin);
    // The handler is stored on the node itself, so it holds the node weakly; a strong pointer
    // would form a cycle and keep the node alive. The shared origin remembers the last position:
    // from (100, 100) to (130, 90) the children shift by (30, -10), and setting (130, 90) again
    // shifts them by nothing.
    node->setSettable(AXAttribute::position, true)->onSet(AXAttribute::position, [this, number, origin, weak = std::weak_ptr(node)](const AXValue& value) {
        auto moved = weak.lock();
        auto to = value.point();
        if (!moved || !to) return;
        // The window itself has its new position already; its contents follow.
        for (const auto& child : moved->children()) child->moveBy(to->x - origin->x, to->y - origin->y);
        *origin = *to;
        // The window server's copy of the bounds has to follow too, or it would disagree with the
        // accessibility frame. The lookup yields nothing once the window has been removed.
        if (auto window = windowServer_.window(number)) {
            window->bounds = moved->frame().value_or(Rect());
            windowServer_.updateWindow(*window);
        }
    });
    return number;
}

// Returns null when the switches list the button as missing, so callers must test the result
// before using it. The English title is recorded for lookups, while the shown text only becomes
// the node's title.
SimulatedAXNode::Ptr SimulatedLightroomSyncDialog::addButton(const SimulatedAXNode::Ptr& parent, const std::string& english,
                                                             const std::string& shown, const Rect& frame,
                                                             std::function<void()> action) {
    if (switches_.missing.count(english)) return nullptr;
    auto button = parent->addChild(AXRole::button);
    button->set(AXAttribute::title, shown)->set(AXAttribute::enabled, true)->setFrame(frame)->setAction(AXAction::press,
                                                                                                        std::move(action));
    if (switches_.pressFails.count(english)) button->setActionError(AXAction::press, kAXErrorCannotComplete);
    controls_.push_back(Control{english, std::string(), false, button});
    return button;
}

// Adds one checkbox, or returns null when it is switched to missing. A disabled box starts checked
// and the others start unchecked; as setValue() refuses to change a disabled box, it stays at 1
// and is counted among the checked ones on submitting.
SimulatedAXNode::Ptr SimulatedLightroomSyncDialog::addCheckbox(const SimulatedAXNode::Ptr& parent, const std::string& english,
                                                               const std::string& shown, const std::string& group, bool mask,
                                                               const Rect& frame) {
    if (switches_.missing.count(english)) return nullptr;
    auto box = parent->addChild(AXRole::checkBox);
    box->set(AXAttribute::title, shown)
        ->set(AXAttribute::value, switches_.disabled.count(english) ? 1 : 0)
        ->set(AXAttribute::enabled, !switches_.disabled.count(english))
        ->setFrame(frame);
    if (switches_.unreadable.count(english)) box->setError(AXAttribute::value, kAXErrorCannotComplete);
    if (switches_.pressFails.count(english)) box->setActionError(AXAction::press, kAXErrorCannotComplete);
    // Taken before the push_back, so it is the position this checkbox is about to get in the list.
    // The press action passes it to toggle() together with the title.
    const std::size_t index = controls_.size();
    box->setAction(AXAction::press, [this, english, index] { toggle(english, index); });
    controls_.push_back(Control{english, group, mask, box});
    return box;
}

// Needs both the application node and the main window node, and leaves everything untouched
// without them. The list is cleared first so that the indexes captured by the checkboxes match
// their entries.
void SimulatedLightroomSyncDialog::build() {
    auto app = lightroom_.applicationNode();
    auto main = lightroom_.mainWindowNode();
    if (!app || !main) return;
    controls_.clear();
    const Rect mainFrame = lightroom_.mainWindowFrame();
    const std::string title = label(kTitleKey, "Synchronize Settings");
    // Centres the dialog horizontally: a main window at 0 with a width of 1440 gives (1440 - 520)
    // / 2 = 460.
    double x = mainFrame.minX() + (mainFrame.width() - kWidth) / 2;
    double y = mainFrame.minY() + (switches_.asSheet ? 22 : 100);
    // A sheet ignores the off-screen switch and keeps its place at the main window.
    if (switches_.offScreen && !switches_.asSheet) {
        x = -4000;
        y = -4000;
    }
    const Rect frame(x, y, kWidth, kHeight);
    if (switches_.asSheet) {
        auto parent = main;
        // Filler groups go in as siblings ahead of the branch holding the sheet, so a search of
        // the main window meets them first. With a nesting of 0 the sheet hangs directly under the
        // main window.
        for (int i = 0; i < switches_.fillerGroups; ++i) scaffolding_.push_back(main->addChild(AXRole::group));
        for (int i = 0; i < switches_.nesting; ++i) {
            parent = parent->addChild(AXRole::group);
            // Only the outermost nesting group is noted for close(), because the deeper ones are
            // its descendants.
            if (i == 0) scaffolding_.push_back(parent);
        }
        dialog_ = parent->addChild(AXRole::sheet);
    } else {
        dialog_ = app->addChild(AXRole::window, 0);
        dialog_->set(AXAttribute::subrole, AXSubrole::dialog)->set(AXAttribute::modal, true)->set(AXAttribute::minimized, false);
    }
    dialog_->set(AXAttribute::title, title)->setFrame(frame);
    // A sheet gets no window of its own; its number stays 0, which close() reads as nothing to
    // remove.
    if (!switches_.asSheet) dialogWindow_ = windowFor(dialog_, title);

    // The list is walked when the button is pressed, so checkboxes added further down are reached
    // as well. Values go through setValue() rather than toggle(), so these changes add nothing to
    // the press count and start no relapse.
    addButton(dialog_, "Check All", label(kCheckAllKey, "Check All"), Rect(x + 20, y + 40, 90, 20), [this] {
        for (auto& control : controls_) {
            if (control.node && control.node->role() == AXRole::checkBox) setValue(control, 1);
        }
    });
    addButton(dialog_, "Check None", label(kCheckNoneKey, "Check None"), Rect(x + 120, y + 40, 90, 20), [this] {
        for (auto& control : controls_) {
            if (control.node && control.node->role() == AXRole::checkBox) setValue(control, 0);
        }
    });
    auto options = dialog_->addChild(AXRole::group);
    options->setFrame(Rect(x + 20, y + 70, 230, 480));
    double row = y + 70;
    for (const auto& option : kOptions) {
        // Parts are indented by 20 and narrowed by the same amount, which keeps the right edge at
        // x + 220 for both levels.
        const double indent = *option.group ? 20 : 0;
        addCheckbox(options, option.english, label(option.key, option.english), option.group, false,
                    Rect(x + 20 + indent, row, 200 - indent, 18));
        row += kRow;
    }
    auto list = dialog_->addChild(AXRole::scrollArea);
    list->setFrame(Rect(x + 270, y + 70, 230, 480));
    row = y + 70;
    for (const auto& mask : masks_) {
        // Masks carry user-visible names that aren't translated, so the name serves as both
        // identity and caption. The group "Masking" ties them to the option of that English title,
        // which makes them its parts.
        addCheckbox(list, mask, mask, "Masking", true, Rect(x + 280, row, 210, 18));
        row += kRow;
    }
    addButton(dialog_, "Cancel", label(kCancelKey, "Cancel"), Rect(x + 320, y + 580, 90, 24), [this] { cancel(); });
    auto synchronize =
        addButton(dialog_, "Synchronize", label(kSynchronizeKey, "Synchronize"), Rect(x + 415, y + 580, 90, 24), [this] { submit(); });
    if (synchronize) dialog_->setNode("AXDefaultButton", synchronize);
    // A sheet belongs to the main window, which stays the focused window.
    if (!switches_.asSheet) app->setNode(AXAttribute::focusedWindow, dialog_);
}

// Applies the switches to a requested value: a disabled box keeps what it has, and a rechecking
// box turns a 0 into a 1. Presses, group updates, Check All and Check None all rely on this.
void SimulatedLightroomSyncDialog::setValue(Control& control, int value) {
    if (!control.node || switches_.disabled.count(control.english)) return;
    if (value == 0 && switches_.rechecking.count(control.english)) value = 1;
    control.node->set(AXAttribute::value, value);
}

void SimulatedLightroomSyncDialog::toggle(const std::string& english, std::size_t index) {
    // An index can go stale once the list is cleared or has entries erased, so the title has to
    // agree as well before anything is changed.
    if (index >= controls_.size() || controls_[index].english != english) return;
    // Counted before the disabled check, so a press on a disabled box that reaches this point
    // still adds to the total.
    ++checkboxPresses_;
    Control& control = controls_[index];
    if (switches_.disabled.count(english)) return;
    auto stored = control.node->storedValue(AXAttribute::value);
    const int previous = stored && stored->number().value_or(0) != 0 ? 1 : 0;
    const int next = 1 - previous;
    setValue(control, next);
    // A relapsing box falls back to its earlier value after the delay: pressed from 0 to 1, it is
    // set to 0 again. The write goes directly to the node, past setValue() and without updating
    // groups. The node is held weakly because the dialog may close first, and without a loop no
    // relapse happens.
    if (switches_.relapsing.count(english) && loop_) {
        loop_->asyncAfter(switches_.relapseAfter, [weak = std::weak_ptr(control.node), previous] {
            if (auto node = weak.lock(); node && node->isValid()) node->set(AXAttribute::value, previous);
        });
    }
    // A group sets its parts.
    for (auto& part : controls_) {
        if (part.group == english && part.node) setValue(part, next);
    }
    // Has to run after the parts were set, because a group's value is derived from them.
    // Unchecking "Transform" while one of its parts is disabled and checked therefore ends with
    // "Transform" checked again.
    updateGroups();
}

// Recomputes each group from its parts: checked if at least one part is. With "Upright Mode"
// cleared and "Manual Transform" still at 1, "Transform" stays 1; it drops to 0 when the last part
// does.
void SimulatedLightroomSyncDialog::updateGroups() {
    for (auto& group : controls_) {
        if (!group.node || group.node->role() != AXRole::checkBox) continue;
        bool hasParts = false;
        bool anyChecked = false;
        for (const auto& part : controls_) {
            if (part.group != group.english || !part.node) continue;
            hasParts = true;
            auto stored = part.node->storedValue(AXAttribute::value);
            anyChecked = anyChecked || (stored && stored->number().value_or(0) != 0);
        }
        // A checkbox without parts keeps its own value. This covers plain options, and also
        // "Masking" when the dialog lists no masks.
        if (hasParts) setValue(group, anyChecked ? 1 : 0);
    }
}

// Reads the checked boxes, copies their settings and records the result, even when nothing is
// checked. A group and its checked parts are listed separately, so "Crop" and "Straighten Angle"
// can both appear. The values must be read before close(), which destroys the nodes and drops
// their entries.
void SimulatedLightroomSyncDialog::submit() {
    if (!dialog_) return;
    Applied applied;
    for (const auto& control : controls_) {
        if (!control.node || control.node->role() != AXRole::checkBox) continue;
        auto stored = control.node->storedValue(AXAttribute::value);
        if (!stored || stored->number().value_or(0) == 0) continue;
        (control.mask ? applied.masks : applied.options).push_back(control.english);
    }
    // Remembered here because the record is moved away before the question is decided.
    const bool masks = !applied.masks.empty();
    // The checked options' settings go from the current photo to the other selected ones.
    std::vector<std::string> keys;
    for (const auto& option : applied.options) {
        for (auto& key : SimulatedDevelopSettings::ofOption(option)) keys.push_back(std::move(key));
    }
    lightroom_.develop().copyToSelected(keys);
    applied_.push_back(std::move(applied));
    close();
    // Asked only after close(), which hands the focus back to the main window; in the opposite
    // order the question would lose the focus it had just taken.
    if (masks && switches_.asksAboutMasks) ask();
}

// Counts only while the dialog is up, and adds no record of applied settings.
void SimulatedLightroomSyncDialog::cancel() {
    if (!dialog_) return;
    ++cancels_;
    close();
}

void SimulatedLightroomSyncDialog::close() {
    if (!dialog_) return;
    dialog_->destroy();
    for (const auto& node : scaffolding_) node->destroy();
    scaffolding_.clear();
    dialog_.reset();
    if (dialogWindow_) windowServer_.removeWindow(dialogWindow_);
    dialogWindow_ = 0;
    // Filters by validity instead of clearing the list, so controls of a node tree that still
    // exists are kept.
    std::erase_if(controls_, [](const Control& control) { return !control.node || !control.node->isValid(); });
    if (auto app = lightroom_.applicationNode()) app->setNode(AXAttribute::focusedWindow, lightroom_.mainWindowNode());
}

// Raises the question as a separate window in every case, even if the dialog itself was a sheet.
// Its buttons join the same list as the dialog's, so the missing and pressFails switches for
// "Cancel" apply to both.
void SimulatedLightroomSyncDialog::ask() {
    auto app = lightroom_.applicationNode();
    if (!app) return;
    const Rect mainFrame = lightroom_.mainWindowFrame();
    const double x = mainFrame.minX() + (mainFrame.width() - 420) / 2;
    const double y = mainFrame.minY() + 200;
    const std::string title = label(kQuestionKey, "Paste Settings");
    question_ = app->addChild(AXRole::window, 0);
    question_->set(AXAttribute::subrole, AXSubrole::dialog)
        ->set(AXAttribute::modal, true)
        ->set(AXAttribute::title, title)
        ->setFrame(Rect(x, y, 420, 160));
    questionWindow_ = windowFor(question_, title);
    question_->addChild(AXRole::staticText)->set(AXAttribute::value, title)->setFrame(Rect(x + 20, y + 20, 380, 60));
    // Makes the action for one button: note the answer, then close. The word is captured by value
    // because the inner function outlives this call; the pointer stays valid since string literals
    // live as long as the program.
    auto answer = [this](const char* word) {
        return [this, word] {
            maskAnswers_.emplace_back(word);
            closeQuestion();
        };
    };
    addButton(question_, "Cancel", label(kCancelKey, "Cancel"), Rect(x + 220, y + 120, 90, 24), answer("cancel"));
    auto ok = addButton(question_, "OK", "OK", Rect(x + 315, y + 120, 90, 24), answer("ok"));
    if (ok) question_->setNode("AXDefaultButton", ok);
    app->setNode(AXAttribute::focusedWindow, question_);
}

void SimulatedLightroomSyncDialog::closeQuestion() {
    if (!question_) return;
    question_->destroy();
    question_.reset();
    if (questionWindow_) windowServer_.removeWindow(questionWindow_);
    questionWindow_ = 0;
    std::erase_if(controls_, [](const Control& control) { return !control.node || !control.node->isValid(); });
    if (auto app = lightroom_.applicationNode()) app->setNode(AXAttribute::focusedWindow, lightroom_.mainWindowNode());
}

SimulatedAXNode::Ptr SimulatedLightroomSyncDialog::control(const std::string& englishTitle) const {
    // The question's controls are the newer ones: looked for first.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        if (it->english == englishTitle && it->node && it->node->isValid()) return it->node;
    }
    return nullptr;
}

// Gives no value when there is no checkbox of that title, which differs from 0 for an unchecked
// one. A box without a stored value also reads as 0. The first match wins here, whereas control()
// searches from the end.
std::optional<int> SimulatedLightroomSyncDialog::value(const std::string& englishTitle) const {
    for (const auto& control : controls_) {
        if (control.english != englishTitle || !control.node || control.node->role() != AXRole::checkBox) continue;
        auto stored = control.node->storedValue(AXAttribute::value);
        return stored ? static_cast<int>(stored->number().value_or(0)) : 0;
    }
    return std::nullopt;
}

// Lists the mask checkboxes in the order they were added; those switched to missing have no entry.
std::vector<SimulatedAXNode::Ptr> SimulatedLightroomSyncDialog::maskNodes() const {
    std::vector<SimulatedAXNode::Ptr> nodes;
    for (const auto& control : controls_) {
        if (control.mask && control.node) nodes.push_back(control.node);
    }
    return nodes;
}

// Goes through the accessibility element instead of calling the action directly, so an error set
// on the press action shows up as false. An unknown or missing control also gives false.
bool SimulatedLightroomSyncDialog::press(const std::string& englishTitle) {
    auto node = control(englishTitle);
    if (!node) return false;
    auto element = accessibility_.elementFor(node);
    return element && element->performAction(AXAction::press) == kAXErrorSuccess;
}

bool SimulatedLightroomSyncDialog::pressKey(int keyCode) {
    // These two codes press "OK" while the question is up and "Synchronize" otherwise. The button
    // is chosen by title, not through the AXDefaultButton attribute.
    if (keyCode == 36 || keyCode == 76) return press(question_ ? "OK" : "Synchronize");
    if (keyCode == 53) return press("Cancel");
    return false;
}

// Forgets the dialog, the question and a pending opening without destroying nodes or removing
// windows, unlike close(). The applied settings, mask answers and press counts are left as they
// are.
void SimulatedLightroomSyncDialog::reset() {
    pendingOpen_ = false;
    dialog_.reset();
    question_.reset();
    scaffolding_.clear();
    controls_.clear();
    dialogWindow_ = questionWindow_ = 0;
}

// --- Lightroom's side: the selection and the menu item ---

SimulatedLightroomSyncDialog& SimulatedLightroom::syncDialog() {
    // Created on first use and then reused, so its switches and records carry over from one
    // opening to the next.
    if (!syncDialog_) syncDialog_ = std::make_unique<SimulatedLightroomSyncDialog>(*this, accessibility_, windowServer_);
    return *syncDialog_;
}

void SimulatedLightroom::setSelectedPhotos(int count) {
    // Stored before the menu item is refreshed, because syncSettingsEnabled() reads it.
    selectedPhotos_ = count;
    if (auto item = menus_->item(kSyncSettingsMenuItem)) item->set(AXAttribute::enabled, syncSettingsEnabled());
}

bool SimulatedLightroom::syncSettingsEnabled() const {
    // Two photos are the minimum: one to copy from and one to copy to. A menu item switched to
    // disabled stays so regardless of the selection.
    return module_ == "develop" && selectedPhotos_ >= 2 && !menus_->switches().disabled.count(kSyncSettingsMenuItem);
}

void SimulatedLightroom::openSyncDialog() {
    // Checks the condition again at the moment of opening, so a call made while the item is
    // disabled has no effect.
    if (syncSettingsEnabled()) syncDialog().open(mainLoop_);
}

}  // namespace kestrune
