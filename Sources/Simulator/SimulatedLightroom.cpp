/*
 * Simulates a photo application as a process, an accessibility tree, entries in the window list
 * and files on disk. Starting it picks the language, opens the catalog, builds the tree and then
 * loads the plug-in if it is enabled; ending it writes a waiting catalog and drops the tree.
 * Settings such as focus, tool, frame and latency are kept in members, so they can be changed
 * before a start and survive a rebuild. Most setters store the value first and then update the
 * tree if there is one.
 */
#include "Simulator/SimulatedLightroom.hpp"

#include "Platform/Bundle.hpp"
#include "Platform/Files.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Logger.hpp"
#include "Platform/PlistValue.hpp"
#include "Platform/Unicode.hpp"
#include "Simulator/SimulatedDevelopSettings.hpp"
#include "Simulator/SimulatedLightroomStrings.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>
#include <stdexcept>
#include <utility>

namespace kestrune {
namespace {

constexpr const char* kResetKey = "AgDevelop/Panel/ResetButton";
// Room a button's title takes per character: the widest of Lightroom's languages' words fit.
constexpr double kButtonGlyphWidth = 8;

// The English caption is the name callers use to find a row and is not shown; captionKey gives the
// translated text on screen. The identifier is both the slider's accessibility identifier and the
// key of the develop setting behind the row.
struct RowSpec {
    const char* caption;
    const char* captionKey;
    const char* identifier;
};
// The order sets the rows' places from top to bottom, and buildFocus picks the text field by index
// 2, the Exposure row. Inserting a row above it would move that focus.
constexpr RowSpec kRows[] = {
    {"Temp", "AgCameraRawUI/Temp", "Temperature"},
    {"Tint", "AgCameraRawUI/Tint", "Tint"},
    {"Exposure", "AgCameraRawUI/Exposure", "Exposure2012"},
    {"Contrast", "AgCameraRawUI/Contrast", "Contrast2012"},
};

// Matches the whole title, so "Sync" and "Sync..." lead to different keys. A title not listed
// gives an empty key.
std::string neighbourKey(const std::string& english) {
    if (english == "Previous") return "AgDevelop/Panel/CopyFromPreviousButton";
    if (english == "Sync") return "AgDevelop/Panel/SynchronizeButton";
    if (english == "Sync...") return "AgDevelop/Panel/SynchronizeButton/WithDialog";
    if (english == "Auto Sync") return "AgDevelop/Panel/SynchronizeButton/Auto";
    return {};
}

std::string moduleTitle(const std::string& module) {
    std::string title = module;
    // Turns "develop" into "Develop". The cast to unsigned char is needed because toupper is
    // undefined for negative values other than EOF, which a plain char may hold. Only the first
    // byte changes.
    if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

}  // namespace

// The helpers receive a reference to this object while it is still being constructed, so their
// constructors may keep it but should not call back through it.
SimulatedLightroom::SimulatedLightroom(SimulatedSession& session, SimulatedAccessibility& accessibility,
                                       SimulatedWindowServer& windowServer, std::filesystem::path preferencesFolder)
    : session_(session),
      menus_(std::make_unique<SimulatedLightroomMenus>(*this)),
      brushPanel_(std::make_unique<SimulatedLightroomBrushPanel>(*this)),
      develop_(std::make_unique<SimulatedLightroomDevelop>(*this, accessibility)),
      accessibility_(accessibility),
      windowServer_(windowServer),
      preferencesFolder_(std::move(preferencesFolder)) {}

// storeCatalog creates the preferences folder when needed, so without the folder check a temporary
// folder deleted before the simulation ends would come back.
SimulatedLightroom::~SimulatedLightroom() {
    // The simulation ends: what waits is written, into a folder that is still there.
    if (catalogPending_ && std::filesystem::is_directory(preferencesFolder_)) storeCatalog();
}

std::filesystem::path SimulatedLightroom::bundlePath() const {
    return session_.applicationsFolder() / "Adobe Lightroom Classic" / "Adobe Lightroom Classic.app";
}

// For "de" this ends in Contents/Resources/de.lproj/TranslatedStrings.txt.
std::filesystem::path SimulatedLightroom::translatedStringsPath(const std::string& localization) const {
    return bundlePath() / "Contents" / "Resources" / (localization + ".lproj") / "TranslatedStrings.txt";
}

// The localizations given here decide which languages chooseLanguage can pick, since it asks the
// bundle for the ones it has. The bundle is complete on disk before the session learns of the
// application.
void SimulatedLightroom::install(const std::string& version, const std::vector<std::string>& localizations) {
    auto contents = bundlePath() / "Contents";
    Files::createDirectory(contents / "Resources");
    Files::createDirectory(contents / "MacOS");
    PlistValue::Dictionary info{
        {"CFBundleIdentifier", kBundleIdentifier},
        {"CFBundleName", kName},
        {"CFBundleShortVersionString", version},
        {"CFBundleExecutable", kName},
    };
    // The bundle is written anew at every installation: nothing waits for it to reach the disk.
    Files::writeAtomically(contents / "Info.plist", PlistValue(info).toXml(), 0644, Files::WriteDurability::unsynced);
    for (const auto& localization : localizations) {
        writeTranslatedStrings(localization,
                               SimulatedLightroomStrings::fileText(SimulatedLightroomStrings::table(localization)));
    }
    session_.installApplication(kBundleIdentifier, bundlePath());
}

// Creates the language's folder if it is missing, so this can also add a language that install was
// not given, or replace the text of one that it was.
void SimulatedLightroom::writeTranslatedStrings(const std::string& localization, const std::string& text) {
    auto path = translatedStringsPath(localization);
    Files::createDirectory(path.parent_path());
    Files::writeAtomically(path, text, 0644, Files::WriteDurability::unsynced);
}

// The application is unregistered before its files go, so the session does not offer a
// half-removed bundle. Errors from the removal are dropped, and a bundle that isn't there is no
// error.
void SimulatedLightroom::uninstall() {
    session_.uninstallApplication(kBundleIdentifier);
    std::error_code error;
    std::filesystem::remove_all(bundlePath(), error);
}

bool SimulatedLightroom::isInstalled() const { return session_.urlForApplication(kBundleIdentifier).has_value(); }

std::filesystem::path SimulatedLightroom::preferencesFile() const {
    return preferencesFolder_ / (std::string(kBundleIdentifier) + ".plist");
}

// Reads the existing preferences first so that their other keys survive the rewrite; a file that
// is missing or can't be parsed is replaced by a new one. No list removes the key, which sends
// chooseLanguage back to the system's languages, and an empty list has the same effect there. A
// running instance keeps its language until the next start.
void SimulatedLightroom::setAppleLanguages(const std::optional<std::vector<std::string>>& languages) {
    PlistValue::Dictionary preferences;
    if (auto bytes = Files::readRegularFile(preferencesFile(), 64u * 1024u * 1024u)) {
        if (auto parsed = PlistValue::parse(*bytes); parsed && parsed->dictionaryValue()) {
            preferences = *parsed->dictionaryValue();
        }
    }
    if (languages) {
        PlistValue::Array list(languages->begin(), languages->end());
        preferences["AppleLanguages"] = PlistValue(std::move(list));
    } else {
        preferences.erase("AppleLanguages");
    }
    Files::createDirectory(preferencesFolder_);
    Files::writeAtomically(preferencesFile(), PlistValue(preferences).toBinary());
}

// The application's own AppleLanguages come first, and the system's languages are used only when
// that list yields no strings. The wishes are then matched against the localizations in the
// bundle: an application with no match at all runs in "en".
std::string SimulatedLightroom::chooseLanguage() const {
    std::vector<std::string> preferences;
    if (auto bytes = Files::readRegularFile(preferencesFile(), 64u * 1024u * 1024u)) {
        if (auto parsed = PlistValue::parse(*bytes); parsed && parsed->dictionaryValue()) {
            auto found = parsed->dictionaryValue()->find("AppleLanguages");
            if (found != parsed->dictionaryValue()->end() && found->second.arrayValue()) {
                for (const auto& entry : *found->second.arrayValue()) {
                    if (entry.stringValue()) preferences.push_back(*entry.stringValue());
                }
            }
        }
    }
    if (preferences.empty()) preferences = Localization::systemPreferredLanguages();
    auto chosen = Localization::preferredLocalizations(Bundle(bundlePath()).localizations(), preferences);
    return chosen.empty() ? "en" : chosen.front();
}

// language_ keeps its value after the application ends, so the tree's presence decides whether it
// counts.
std::string SimulatedLightroom::interfaceLanguage() const { return app_ ? language_ : "en"; }

// A second start returns the running process and at most activates it: the language, the plug-in
// state and the tree stay as they were. Otherwise the steps depend on their order, since building
// the tree needs the process identifier, the language and the catalog.
SimulatedApplicationPtr SimulatedLightroom::start(bool activate) {
    if (auto running = session_.findRunning(kBundleIdentifier)) {
        if (activate) session_.activateApplication(running);
        return running;
    }
    auto app = session_.launchApplication(std::string(kBundleIdentifier), kName, false);
    pid_ = app->processIdentifier();
    language_ = chooseLanguage();
    // Remembered for the whole run: loadPlugin goes by this, so a plug-in folder that appears
    // later has no effect until the next start.
    installedAtStart_ = pluginFolderPresent();
    // Without a state file the current flag stays. With one, only the exact text "enabled" turns
    // the plug-in on; a trailing newline would already turn it off.
    if (auto stored = Files::readRegularFile(pluginStateFile(), 64)) kestruneEnabled_ = *stored == "enabled";
    openCatalog();
    // The flag is still set if the plug-in was loaded in the run before, because quitting does not
    // clear it. The old load is ended here, before loadPlugin may begin a new one, and the
    // exchange makes sure it is ended once.
    if (std::exchange(loadedThisRun_, false) && pluginUnloader_) pluginUnloader_();
    buildInterface();
    // Activation waits until the tree is complete, so whoever reacts to it finds the windows in
    // place.
    if (activate) session_.activateApplication(app);
    if (kestruneEnabled_) loadPlugin();
    return app;
}

// The waiting catalog is written and the tree taken down before the process is terminated. If
// processEnded is called as a result, it finds no pending catalog and no tree, and does nothing.
void SimulatedLightroom::quit() {
    if (auto running = session_.findRunning(kBundleIdentifier)) {
        if (catalogPending_) storeCatalog();
        tearDownInterface();
        session_.terminateApplication(running);
    }
}

// For an end that did not come through quit, such as a termination by the session: the same
// clean-up without terminating anything.
void SimulatedLightroom::processEnded() {
    if (catalogPending_) storeCatalog();
    tearDownInterface();
}

void SimulatedLightroom::bringForward() {
    if (auto running = session_.findRunning(kBundleIdentifier)) session_.activateApplication(running);
}

bool SimulatedLightroom::isRunning() const { return session_.findRunning(kBundleIdentifier) != nullptr; }

SimulatedApplicationPtr SimulatedLightroom::application() const { return session_.findRunning(kBundleIdentifier); }

// Asks the session each time and gives 0 when nothing runs, unlike pid_, which keeps the number of
// the last process.
int SimulatedLightroom::pid() const {
    auto app = application();
    return app ? app->processIdentifier() : 0;
}

std::string SimulatedLightroom::label(const std::string& key) const { return SimulatedLightroomStrings::label(language_, key); }

// Needs a built tree, as app_ is used unchecked. Leaving modal empty omits the attribute
// altogether, which a reader can tell from a window that says it is not modal.
SimulatedAXNode::Ptr SimulatedLightroom::addWindow(const std::string& subrole, std::optional<bool> modal,
                                                   const Rect& frame, const std::string& title) {
    // A new window goes in front of the others, in the tree and in the window list.
    auto window = app_->addChild(AXRole::window, 0);
    window->set(AXAttribute::subrole, subrole)->set(AXAttribute::title, title)->set(AXAttribute::minimized, false);
    if (modal) window->set(AXAttribute::modal, *modal);
    window->setFrame(frame);
    SimulatedWindow entry;
    entry.ownerPID = pid_;
    entry.ownerName = kName;
    entry.bounds = frame;
    entry.name = title;
    // The tree and the window list are separate, so destroying the node is not enough; buildFocus
    // uses these numbers to take the entries out of the list.
    extraWindowNumbers_.push_back(windowServer_.addWindow(entry));
    return window;
}

// Any tree left for this process is removed first. Latency and responsiveness belong to the
// application's entry and have to be applied again to the new one. Each part's frame is worked out
// from mainFrame_, and state kept in members fills in the rest.
void SimulatedLightroom::buildInterface() {
    accessibility_.removeApplication(pid_);
    app_ = accessibility_.application(pid_);
    accessibility_.setApplicationLatency(pid_, latency_);
    accessibility_.setApplicationResponding(pid_, responding_);
    app_->set(AXAttribute::title, "Lightroom Classic");

    const double right = mainFrame_.maxX();
    const double bottom = mainFrame_.maxY();
    const double top = mainFrame_.minY();
    mainWindow_ = app_->addChild(AXRole::window);
    mainWindow_->set(AXAttribute::subrole, AXSubrole::standardWindow)
        ->set(AXAttribute::modal, false)
        ->set(AXAttribute::minimized, minimized_)
        ->setSettable(AXAttribute::minimized, true)
        ->onSet(AXAttribute::minimized, [this](const AXValue& value) { minimized_ = value.boolean().value_or(false); })
        ->setFrame(mainFrame_);
    SimulatedWindow entry;
    entry.ownerPID = pid_;
    entry.ownerName = kName;
    entry.bounds = mainFrame_;
    mainWindowNumber_ = windowServer_.addWindow(entry);
    // The window list entry was added without a name; this fills in its title and whether it is on
    // screen, and so must follow addWindow.
    updateTitle();
    app_->setNode(AXAttribute::mainWindow, mainWindow_);
    app_->setNode(AXAttribute::focusedWindow, mainWindow_);

    // The row of panel buttons at the lower right, then the Basic panel, both in the right-hand
    // panel window, then the photo.
    buildRightPanel();
    buttonRow_ = rightFoot_->addChild(AXRole::group);
    buttonRow_->setFrame(Rect(right - 300, bottom - 50, 300, 50));
    buildButtonRow();

    panel_ = rightPanels_->addChild(AXRole::group);
    panel_->set(AXAttribute::description, label("AgCameraRawNamedSettings/SaveNamedDialog/Basic"));
    // The panel fills the space between the 40 points at the top and the 50-point button row: with
    // a frame from 0 to 1000 its height is 1000 - 50 - 40 = 910.
    panel_->setFrame(Rect(right - 300, top + 40, 300, bottom - 50 - (top + 40)));
    comboBox_ = panel_->addChild(AXRole::comboBox);
    comboBox_->set(AXAttribute::value, "Adobe Color")->setFrame(Rect(right - 290, top + 50, 200, 20));
    rows_.clear();
    using Columns = SliderRowColumns;
    // Four rows 30 points apart start at top + 90, 120, 150 and 180, and y ends at top + 210,
    // where the text area goes.
    double y = top + 90;
    for (const auto& spec : kRows) {
        Row row;
        row.caption = spec.caption;
        row.key = spec.identifier;
        row.captionNode = panel_->addChild(AXRole::staticText);
        row.captionNode->set(AXAttribute::value, label(spec.captionKey))
            ->setFrame(Rect(right - Columns::caption, y, Columns::captionWidth, 20));
        row.slider = panel_->addChild(AXRole::slider);
        row.slider->set(AXAttribute::identifier, spec.identifier)
            ->set(AXAttribute::value, 0.0)
            ->set(AXAttribute::enabled, photoEditable_)
            ->setFrame(Rect(right - Columns::slider, y, Columns::sliderWidth, 20));
        row.field = panel_->addChild(AXRole::textField);
        row.field->set(AXAttribute::value, "0")
            ->set(AXAttribute::enabled, photoEditable_)
            ->setSettable(AXAttribute::value, true)
            ->setFrame(Rect(right - Columns::field, y, Columns::fieldWidth, 20));
        // A number typed into the field is the current photo's new value.
        row.field->onSet(AXAttribute::value, [this, key = row.key](const AXValue& value) {
            auto text = value.string();
            if (!text || develop_->photos().empty()) return;
            try {
                std::size_t used = 0;
                const double number = std::stod(*text, &used);
                // The whole text must be a number: for "12abc" stod stops after 2 of 5 characters,
                // so the field is set back to the photo's value. Text with no number at all, or
                // one out of range, throws instead and leaves the photo's value alone.
                if (used != text->size()) return showDevelopValues();
                develop_->current().setValue(key, number);
            } catch (const std::exception&) {
            }
            develop_->changed();
        });
        rows_.push_back(row);
        y += 30;
    }
    textArea_ = panel_->addChild(AXRole::textArea);
    textArea_->set(AXAttribute::value, "")->setFrame(Rect(right - 290, y, 280, 60));

    canvas_ = mainWindow_->addChild(AXRole::group);
    canvas_->setFrame(Rect(mainFrame_.minX() + 260, top + 40, mainFrame_.width() - 260 - 300, mainFrame_.height() - 90));
    // The image sits 40 points inside the canvas on each side. In a window 1440 wide the canvas
    // takes 1440 - 560 = 880 and the image 1440 - 640 = 800.
    canvas_->addChild(AXRole::image)->setFrame(Rect(mainFrame_.minX() + 300, top + 80, mainFrame_.width() - 640,
                                                   mainFrame_.height() - 170));
    // Comes after the canvas, the rows, the combo box and the text area, since the focus may be
    // any of them.
    buildFocus();
    buildMenuBar();
    applyAutoSyncSwitchMode();
    brushPanel_->rebuild();
    develop_->buildToolbar(mainWindow_);
    // The Develop panels' captions shown before this start are shown again.
    if (developLabels_) developLabels_->rebuild();
    // The sliders and fields were created with 0 as a placeholder; this puts in the current
    // photo's values and the sliders' ranges.
    showDevelopValues();
}

namespace {

// Walks down the tree until it meets sliders, whose children are not visited. A slider without an
// identifier, or with one that names no develop setting, keeps what it shows.
void showSliderValues(const SimulatedAXNode::Ptr& node, const SimulatedLightroomDevelop::Photo& photo) {
    if (node->role() == AXRole::slider) {
        auto identifier = node->storedValue(AXAttribute::identifier);
        const auto* setting = identifier && identifier->string() ? SimulatedDevelopSettings::find(*identifier->string())
                                                                 : nullptr;
        if (!setting) return;
        // Set only what changed: every set is a change of the tree its readers see.
        auto show = [&node](const char* attribute, double value) {
            auto stored = node->storedValue(attribute);
            if (!stored || stored->number() != std::optional<double>(value)) node->set(attribute, value);
        };
        show("AXMinValue", setting->minimum);
        show("AXMaxValue", setting->maximum);
        show(AXAttribute::value, photo.value(setting->key));
        return;
    }
    for (const auto& child : node->children()) showSliderValues(child, photo);
}

}  // namespace

// Does nothing while the right-hand panel window is absent or destroyed, or when there is no
// photo. The walk reaches the sliders wherever they are in that window; the number fields carry no
// identifier, so they are found through rows_ instead.
void SimulatedLightroom::showDevelopValues() {
    if (!rightWindow_ || !rightWindow_->isValid() || develop_->photos().empty()) return;
    const auto& photo = develop_->current();
    showSliderValues(rightWindow_, photo);
    for (const auto& row : rows_) {
        const auto* setting = SimulatedDevelopSettings::find(row.key);
        if (!setting || !row.field->isValid()) continue;
        // The field shows the setting's own text form of the number, so the comparison below is
        // between texts.
        const std::string shown = setting->text(photo.value(row.key));
        auto stored = row.field->storedValue(AXAttribute::value);
        const std::string* held = stored ? stored->string() : nullptr;
        if (!held || *held != shown) row.field->set(AXAttribute::value, shown);
    }
}

// Expects an empty row: the caller destroys the old children first. The order of creation is the
// order in the tree, with the switch first, then the optional neighbour, then the reset button.
void SimulatedLightroom::buildButtonRow() {
    const double right = mainFrame_.maxX();
    const double bottom = mainFrame_.maxY();
    autoSyncSwitch_ = buttonRow_->addChild(AXRole::checkBox);
    autoSyncSwitch_->setFrame(Rect(right - 290, bottom - 40, 20, 20))
        ->setAction(AXAction::press, [this] { setAutoSync(!autoSync_); });
    // Gives the new switch its value and help text, which it doesn't have yet.
    updateAutoSync();
    if (neighbour_) {
        neighbourNode_ = buttonRow_->addChild(AXRole::button);
        neighbourNode_->set(AXAttribute::title, label(neighbourKey(*neighbour_)))
            ->set(AXAttribute::enabled, true)
            ->setFrame(Rect(right - 200, bottom - 40, 80, 20));
    } else {
        neighbourNode_.reset();
    }
    buildResetButton();
}

void SimulatedLightroom::buildResetButton() {
    const double right = mainFrame_.maxX();
    const double bottom = mainFrame_.maxY();
    // As wide as its title needs in Lightroom's language, growing to the right of its place
    // beside the neighbouring button.
    const std::string title = label(kResetKey);
    // A title of 5 UTF-16 units would need 40 points and gets the minimum of 80; one of 12 units
    // gets 96. The left edge stays at right - 110, 10 points after the neighbour's end at right -
    // 120.
    const double width = std::max(80.0, kButtonGlyphWidth * static_cast<double>(Unicode::utf16Length(title)));
    Rect frame(right - 110, bottom - 40, width, 20);
    reset_ = buttonRow_->addChild(AXRole::button);
    reset_->set(AXAttribute::enabled, photoEditable_)->setFrame(frame)->setAction(AXAction::press, [this] {
        ++resetPresses_;
    });
    // With the label inside, the button itself has no title and the text is in a child, so a
    // reader must look at the children to recognise the button.
    if (labelInside_) {
        reset_->addChild(AXRole::staticText)->set(AXAttribute::value, title)->setFrame(frame);
    } else {
        reset_->set(AXAttribute::title, title);
    }
}

// Starts from a clean state each time: the nodes and windows made for the previous focus go, and
// the main window is the focused one until a case below says otherwise. The tree must be complete,
// because several cases point at existing nodes.
void SimulatedLightroom::buildFocus() {
    for (auto& node : focusNodes_) node->destroy();
    focusNodes_.clear();
    for (int number : extraWindowNumbers_) windowServer_.removeWindow(number);
    extraWindowNumbers_.clear();
    app_->setNode(AXAttribute::focusedWindow, mainWindow_);

    const Rect dialogFrame(mainFrame_.minX() + 400, mainFrame_.minY() + 200, 520, 360);
    // Opens a window in front, makes it the focused window and returns its Cancel button, which
    // becomes the focused element. The cases that use it differ in subrole and in the modal
    // attribute.
    auto windowWithButton = [&](const std::string& subrole, std::optional<bool> modal) {
        auto window = addWindow(subrole, modal, dialogFrame, "Dialog");
        focusNodes_.push_back(window);
        app_->setNode(AXAttribute::focusedWindow, window);
        auto button = window->addChild(AXRole::button);
        button->set(AXAttribute::title, label("AgAppController/Cancel"))
            ->setFrame(Rect(dialogFrame.maxX() - 100, dialogFrame.maxY() - 40, 80, 20));
        return button;
    };
    switch (focus_) {
    case LightroomFocus::canvas: focused_ = canvas_; break;
    case LightroomFocus::textField: focused_ = rows_[2].field; break;
    case LightroomFocus::textArea: focused_ = textArea_; break;
    case LightroomFocus::comboBox: focused_ = comboBox_; break;
    case LightroomFocus::sheet: {
        // A sheet is a child of the main window, so the main window remains the focused window and
        // no entry is added to the window list.
        auto sheet = mainWindow_->addChild(AXRole::sheet, 0);
        sheet->setFrame(Rect(mainFrame_.minX() + 400, mainFrame_.minY() + 30, 520, 200));
        focusNodes_.push_back(sheet);
        focused_ = sheet->addChild(AXRole::button);
        focused_->setFrame(Rect(mainFrame_.minX() + 820, mainFrame_.minY() + 190, 80, 20));
        break;
    }
    case LightroomFocus::dialog: focused_ = windowWithButton(AXSubrole::dialog, false); break;
    case LightroomFocus::systemDialog: focused_ = windowWithButton(AXSubrole::systemDialog, false); break;
    case LightroomFocus::modalWindow: focused_ = windowWithButton(AXSubrole::standardWindow, true); break;
    case LightroomFocus::floatingWindow: focused_ = windowWithButton(AXSubrole::standardWindow, false); break;
    case LightroomFocus::windowWithoutModal:
        // The same window as a floating one, except that the modal attribute is absent rather than
        // false.
        focused_ = windowWithButton(AXSubrole::standardWindow, std::nullopt);
        break;
    case LightroomFocus::menu: {
        auto menu = app_->addChild(AXRole::menu, 0);
        menu->setFrame(Rect(mainFrame_.minX() + 200, mainFrame_.minY(), 240, 300));
        focusNodes_.push_back(menu);
        focused_ = menu->addChild(AXRole::menuItem);
        focused_->set(AXAttribute::title, label("AgDevelop/Menu/Photo/ResetCrop"));
        break;
    }
    case LightroomFocus::nested:
    case LightroomFocus::unreadableRole: {
        auto node = canvas_;
        int levels = focus_ == LightroomFocus::nested ? focusDepth_ : 3;
        // The canvas is one level below the window; the chain continues from it.
        for (int level = 2; level <= levels; ++level) {
            node = node->addChild(AXRole::group);
            focusNodes_.push_back(node);
            if (focus_ == LightroomFocus::unreadableRole && level == 2) node->setError(AXAttribute::role, kAXErrorCannotComplete);
        }
        focused_ = node;
        break;
    }
    case LightroomFocus::none: focused_.reset(); break;
    }
    app_->setNode(AXAttribute::focusedUIElement, focused_);
}

// Returns at once when there is no tree, so it may be called again after quit. The helpers let go
// of their nodes before the application's entry is removed. State such as focus, tool, module and
// automatic synchronisation is left alone, because buildInterface shows it again.
void SimulatedLightroom::tearDownInterface() {
    if (!app_) return;
    brushPanel_->tearDown();
    if (syncDialog_) syncDialog_->reset();
    accessibility_.removeApplication(pid_);
    // Takes out every window of the process at once, so the stored window numbers need only be
    // forgotten.
    windowServer_.removeWindowsOf(pid_);
    extraWindowNumbers_.clear();
    openedWindows_.clear();
    focusNodes_.clear();
    rows_.clear();
    app_.reset();
    mainWindow_.reset();
    buttonRow_.reset();
    reset_.reset();
    neighbourNode_.reset();
    autoSyncSwitch_.reset();
    rightWindow_.reset();
    rightFoot_.reset();
    rightPanels_.reset();
    rightWindowNumber_ = 0;
    canvas_.reset();
    panel_.reset();
    comboBox_.reset();
    textArea_.reset();
    focused_.reset();
    mainWindowNumber_ = 0;
    menuBar_.reset();
    managerWindow_.reset();
    enableButton_.reset();
    disableButton_.reset();
    reloadButton_.reset();
    listed_.clear();
    managerWindowNumber_ = 0;
}

// Keeps the title the same in the tree and in the window list, and marks a minimized window as not
// on screen. The changed entry has to be passed back through updateWindow.
void SimulatedLightroom::updateTitle() {
    if (!mainWindow_) return;
    std::string title = catalogWindowTitle();
    mainWindow_->set(AXAttribute::title, title);
    if (auto window = windowServer_.window(mainWindowNumber_)) {
        window->name = title;
        window->onScreen = !minimized_;
        windowServer_.updateWindow(*window);
    }
}

void SimulatedLightroom::updateAutoSync() {
    if (!autoSyncSwitch_) return;
    // The help text tells what a press would do, not the present state: while the switch is on, it
    // is the text for turning it off.
    autoSyncSwitch_->set(AXAttribute::value, autoSync_ ? 1 : 0)
        ->set(AXAttribute::enabled, true)
        ->set(AXAttribute::help, label(autoSync_ ? "AgDevelop/AutoSyncSwitch/Disable/Tooltip"
                                                 : "AgDevelop/AutoSyncSwitch/Enable/Tooltip"));
    applyAutoSyncSwitchMode();
}

void SimulatedLightroom::setCatalogName(const std::string& name) {
    catalogName_ = name;
    updateTitle();
}

std::string SimulatedLightroom::catalogWindowTitle() const {
    return catalogName_ + ".lrcat - Adobe Photoshop Lightroom Classic - " + moduleTitle(module_);
}

void SimulatedLightroom::setCatalogWindowMinimized(bool minimized) {
    minimized_ = minimized;
    if (mainWindow_) mainWindow_->set(AXAttribute::minimized, minimized);
    updateTitle();
}

// All frames derive from the main one, so the tree is built anew instead of being moved. Nodes
// fetched before the call belong to the old tree, and an open plug-in manager is gone afterwards.
void SimulatedLightroom::setMainWindowFrame(const Rect& frame) {
    mainFrame_ = frame;
    if (app_) {
        tearDownInterface();
        buildInterface();
    }
}

Rect SimulatedLightroom::mainWindowFrame() const { return mainFrame_; }

void SimulatedLightroom::setModule(const std::string& module) {
    module_ = module;
    updateTitle();
    // The new module must be stored before the menu bar is built again, so that the menus are made
    // with it in effect.
    if (app_) buildMenuBar();
}

std::string SimulatedLightroom::module() const { return module_; }

void SimulatedLightroom::setTool(const std::string& tool) {
    tool_ = tool;
    if (!app_) return;
    brushPanel_->rebuild();
    // The Develop panels' captions, when shown, make way for the tool's panel above them.
    if (developLabels_) developLabels_->rebuild();
}

std::string SimulatedLightroom::tool() const { return tool_; }

void SimulatedLightroom::setLibraryView(const std::string& view) { libraryView_ = view; }

// Affects the reset button and the rows' sliders and fields. Nodes built later take the stored
// flag, so the setting also holds across a restart.
void SimulatedLightroom::setPhotoEditable(bool editable) {
    photoEditable_ = editable;
    if (reset_) reset_->set(AXAttribute::enabled, editable);
    for (auto& row : rows_) {
        row.slider->set(AXAttribute::enabled, editable);
        row.field->set(AXAttribute::enabled, editable);
    }
}

bool SimulatedLightroom::photoEditable() const { return photoEditable_; }

// Keeps the switch and the menu item in step: pressing the switch comes here too. The check mark
// is taken away by setting an empty value, and the item may be missing while there are no menus.
void SimulatedLightroom::setAutoSync(bool on) {
    autoSync_ = on;
    updateAutoSync();
    if (auto item = menus_->item(kAutoSyncMenuItem)) {
        item->set(AXAttribute::menuItemMarkChar, on ? AXValue("\u2713") : AXValue());
    }
}

// The whole row is replaced, including the switch and the reset button, so their nodes must be
// fetched again afterwards.
void SimulatedLightroom::setResetNeighbour(const std::optional<std::string>& englishTitle) {
    neighbour_ = englishTitle;
    if (!buttonRow_) return;
    for (auto& child : buttonRow_->children()) child->destroy();
    buildButtonRow();
}

void SimulatedLightroom::setResetLabelInside(bool inside) {
    labelInside_ = inside;
    if (!buttonRow_) return;
    rebuildResetButton();
}

// Destroys the old button before making the new one, which is added at the end of the row. The
// press count is kept in a member and carries on.
void SimulatedLightroom::rebuildResetButton() {
    if (!buttonRow_) return;
    if (reset_) reset_->destroy();
    buildResetButton();
}

int SimulatedLightroom::resetPresses() const { return resetPresses_; }

// The depth matters to the nested focus alone; the other kinds ignore it.
void SimulatedLightroom::setFocus(LightroomFocus focus, int depth) {
    focus_ = focus;
    focusDepth_ = depth;
    if (app_) buildFocus();
}

// Stored even when nothing runs, so that the next start applies it before the first element is
// built.
void SimulatedLightroom::setLatency(double seconds) {
    latency_ = seconds;
    if (app_) accessibility_.setApplicationLatency(pid_, seconds);
}

void SimulatedLightroom::setResponding(bool responding) {
    responding_ = responding;
    if (app_) accessibility_.setApplicationResponding(pid_, responding);
}

std::filesystem::path SimulatedLightroom::modulesFolder() const {
    // The plug-in exchange folder of the same user's Library as the preferences.
    return preferencesFolder_.parent_path() / "Application Support" / "Adobe" / "Lightroom" / "Modules";
}

// Looks for Info.lua rather than the folder, so an empty plug-in folder does not count as
// installed. An error while looking counts as absent.
bool SimulatedLightroom::pluginFolderPresent() const {
    std::error_code error;
    return std::filesystem::exists(modulesFolder() / "Kestrune.lrplugin" / "Info.lua", error);
}

void SimulatedLightroom::buildMenuBar() {
    menus_->build(app_);
    // Each build makes a new menu bar, so the kept node is fetched again here.
    menuBar_ = menus_->menuBar();
}

// Does nothing without a tree or when the window is already open. The window's static parts are
// created first and refreshPluginManager then fills in all that depends on the selected plug-in.
void SimulatedLightroom::openPluginManager() {
    if (!app_ || managerWindow_) return;
    listed_ = {ListedPlugin{"Adobe Stock", true, nullptr, nullptr}, ListedPlugin{"Flickr", true, nullptr, nullptr}};
    // Looks at the disk now, not at the start, so a plug-in installed during this run is listed
    // although loadPlugin will not load it.
    if (pluginFolderPresent()) listed_.push_back(ListedPlugin{"Kestrune", kestruneEnabled_, nullptr, nullptr});
    selectedRow_ = 0;

    const Rect frame(mainFrame_.minX() + 300, mainFrame_.minY() + 120, 820, 560);
    managerWindow_ = app_->addChild(AXRole::window, 0);
    managerWindow_->set(AXAttribute::subrole, AXSubrole::dialog)
        ->set(AXAttribute::modal, true)
        ->set(AXAttribute::minimized, false)
        ->set(AXAttribute::title, label("AgPluginManager/Title"))
        ->setFrame(frame);
    SimulatedWindow entry;
    entry.ownerPID = pid_;
    entry.ownerName = kName;
    entry.bounds = frame;
    entry.name = label("AgPluginManager/Title");
    managerWindowNumber_ = windowServer_.addWindow(entry);

    // The list of plug-ins, with Add and Remove below it.
    auto table = managerWindow_->addChild(AXRole::scrollArea)->addChild("AXTable");
    for (std::size_t index = 0; index < listed_.size(); ++index) {
        auto& plugin = listed_[index];
        plugin.row = table->addChild("AXRow");
        // The handler keeps the row's index rather than a reference, because listed_ is emptied
        // and filled again when the window is closed and reopened. Deselecting a row changes
        // nothing; selecting another one does it.
        plugin.row->setSettable(AXAttribute::selected, true)->onSet(AXAttribute::selected, [this, index](const AXValue& value) {
            if (value.boolean().value_or(false) && index < listed_.size()) {
                selectedRow_ = index;
                refreshPluginManager();
            }
        });
        plugin.text = plugin.row->addChild(AXRole::staticText);
    }
    // This Lightroom lists the plug-ins that come with it and those of its Modules folder (where
    // setup installs Kestrune's): adding one from elsewhere and removing a listed one are not
    // simulated, and the buttons say so.
    managerWindow_->addChild(AXRole::button)
        ->set(AXAttribute::title, label("AgPluginManager/Add"))
        ->set(AXAttribute::enabled, false)
        ->set(AXAttribute::help, std::string("Not simulated: this Lightroom lists the plug-ins of its Modules folder, where "
                                             "Kestrune's setup installs its plug-in."));
    managerWindow_->addChild(AXRole::button)
        ->set(AXAttribute::title, label("AgPluginManager/Remove"))
        ->set(AXAttribute::enabled, false)
        ->set(AXAttribute::help, std::string("Not simulated: the plug-ins listed lie in Lightroom's Modules folder or come "
                                             "with Lightroom."));

    // The detail area of the selected plug-in: its status section and its author tools, each
    // behind an untitled disclosure button.
    auto detail = managerWindow_->addChild(AXRole::scrollArea);
    auto status = detail->addChild(AXRole::group);
    status->set(AXAttribute::title, label("AgPluginManager/StatusSection"));
    status->addChild(AXRole::button)->set(AXAttribute::enabled, true);
    statusText_ = status->addChild(AXRole::staticText);
    pathText_ = status->addChild(AXRole::staticText);
    status->addChild(AXRole::button)->set(AXAttribute::title, label("AgPluginManager/ShowInFinder"))->set(AXAttribute::enabled, true);
    enableButton_ = status->addChild(AXRole::button);
    enableButton_->set(AXAttribute::title, label("AgPluginManager/Enable"))->setAction(AXAction::press, [this] {
        pressPluginButton("enable");
    });
    disableButton_ = status->addChild(AXRole::button);
    disableButton_->set(AXAttribute::title, label("AgPluginManager/Disable"))->setAction(AXAction::press, [this] {
        pressPluginButton("disable");
    });
    auto tools = detail->addChild(AXRole::group);
    tools->addChild(AXRole::button)->set(AXAttribute::enabled, true);
    reloadButton_ = tools->addChild(AXRole::button);
    reloadButton_->set(AXAttribute::title, label("AgPluginManager/Reload"))->setAction(AXAction::press, [this] {
        pressPluginButton("reload");
    });

    auto done = managerWindow_->addChild(AXRole::button);
    done->set(AXAttribute::title, label("AgPluginManager/Done"))->set(AXAttribute::enabled, true)->setAction(
        AXAction::press, [this] { closePluginManager(); });
    managerWindow_->setNode("AXDefaultButton", done);
    app_->setNode(AXAttribute::focusedWindow, managerWindow_);
    // Has to come last, as it uses the rows, both detail texts and the three buttons without
    // checking them.
    refreshPluginManager();
}

// An enabled plug-in shows as running, except for Kestrune's own, which shows as merely enabled
// until it has been loaded in this run. That is what a reader sees when the plug-in was installed
// after the start.
void SimulatedLightroom::refreshPluginManager() {
    if (!managerWindow_) return;
    for (std::size_t index = 0; index < listed_.size(); ++index) {
        const auto& plugin = listed_[index];
        std::string status = !plugin.enabled ? "AgPluginManager/Status/Disabled"
                             : (plugin.name != "Kestrune" || loadedThisRun_) ? "AgPluginManager/Status/Running"
                                                                             : "AgPluginManager/Status/Enabled";
        plugin.text->set(AXAttribute::value, plugin.name + "\t" + label(status));
        plugin.row->set(AXAttribute::selected, index == selectedRow_);
    }
    // Enable and Disable are opposites, so one of them can be pressed at a time. Reload is offered
    // for any enabled plug-in, though only Kestrune's own reacts to it.
    const bool enabled = selectedRow_ < listed_.size() && listed_[selectedRow_].enabled;
    // The detail area describes the selected plug-in: its state and where it lies.
    if (selectedRow_ < listed_.size()) {
        const auto& selected = listed_[selectedRow_];
        const bool ours = selected.name == "Kestrune";
        statusText_->set(AXAttribute::value, label(!selected.enabled            ? "AgPluginManager/StatusText/Disabled"
                                                   : (!ours || loadedThisRun_) ? "AgPluginManager/StatusText/Running"
                                                                               : "AgPluginManager/StatusText/Enabled"));
        pathText_->set(AXAttribute::value, label("AgPluginManager/Path") + " " +
                                               (ours ? (modulesFolder() / "Kestrune.lrplugin").string() : label("AgPluginManager/BuiltIn")));
    }
    enableButton_->set(AXAttribute::enabled, !enabled);
    disableButton_->set(AXAttribute::enabled, enabled);
    reloadButton_->set(AXAttribute::enabled, enabled);
}

// Checks the plug-in's state itself, so a press that does not fit it, such as enabling an enabled
// plug-in, changes nothing. For the plug-ins that come with the application the change lasts until
// the window closes, since the list is made anew with both enabled.
void SimulatedLightroom::pressPluginButton(const std::string& which) {
    if (!managerWindow_ || selectedRow_ >= listed_.size()) return;
    auto& plugin = listed_[selectedRow_];
    const bool ours = plugin.name == "Kestrune";
    if (which == "enable" && !plugin.enabled) {
        plugin.enabled = true;
        if (ours) {
            kestruneEnabled_ = true;
            // The choice is on disk before the plug-in is loaded, so it holds for the next start
            // whatever the loader does.
            storePluginEnabled();
            loadPlugin();
        }
    } else if (which == "disable" && plugin.enabled) {
        plugin.enabled = false;
        if (ours) {
            kestruneEnabled_ = false;
            storePluginEnabled();
            // The unloader runs only if the plug-in was loaded in this run, and the flag is
            // already cleared when it does.
            if (std::exchange(loadedThisRun_, false) && pluginUnloader_) pluginUnloader_();
        }
    } else if (which == "reload" && plugin.enabled && ours) {
        // A reload runs the loader again without running the unloader first, so the loader has to
        // cope with being called twice in a row.
        loadPlugin();
    }
    refreshPluginManager();
}

void SimulatedLightroom::loadPlugin() {
    // Lightroom reads its Modules folder when it starts: a plug-in put there later is not loaded.
    if (!installedAtStart_) return;
    // The count and the flag change before the loader runs, and also when no loader is set.
    ++pluginLoads_;
    loadedThisRun_ = true;
    if (pluginLoader_) pluginLoader_();
}

// Removes the window from the tree and from the window list separately, then gives the focused
// window back to the main one. The list of plug-ins is emptied, so open row handlers find no index
// in range.
void SimulatedLightroom::closePluginManager() {
    if (!managerWindow_) return;
    managerWindow_->destroy();
    windowServer_.removeWindow(managerWindowNumber_);
    managerWindowNumber_ = 0;
    managerWindow_.reset();
    enableButton_.reset();
    disableButton_.reset();
    reloadButton_.reset();
    listed_.clear();
    if (app_) app_->setNode(AXAttribute::focusedWindow, mainWindow_);
}

bool SimulatedLightroom::isPluginManagerOpen() const { return managerWindow_ != nullptr; }

std::filesystem::path SimulatedLightroom::pluginStateFile() const {
    return preferencesFolder_ / (std::string(kBundleIdentifier) + ".simulated-plugin-state");
}

// Writes one of two words; start compares the file's content with "enabled" exactly.
void SimulatedLightroom::storePluginEnabled() {
    Files::createDirectory(preferencesFolder_);
    Files::writeAtomically(pluginStateFile(), kestruneEnabled_ ? "enabled" : "disabled");
}

std::filesystem::path SimulatedLightroom::catalogFile() const {
    return preferencesFolder_ / (std::string(kBundleIdentifier) + ".simulated-catalog");
}

// Reads the file once in this object's life: after a quit and a new start the catalog in memory
// goes on, and a file changed in between is not read.
void SimulatedLightroom::openCatalog() {
    if (std::exchange(catalogOpened_, true)) return;
    const auto file = catalogFile();
    std::error_code error;
    // symlink_status looks at the link itself, so a link to nothing counts as a file that is there
    // and is moved aside rather than treated as no catalog.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return;
    auto text = Files::readRegularFile(file, 1 << 20);
    if (text && develop_->restoreCatalog(*text)) {
        // The text on disk is remembered so that storeCatalog can skip a write that would change
        // nothing.
        catalogStored_ = *text;
        return;
    }
    // Kept for whoever wants it back, beside any kept before; the catalog starts clean.
    const Logger log("com.kestrune.simulator", "Lightroom");
    auto aside = std::filesystem::path(file.string() + ".unreadable");
    // The first file set aside ends in ".unreadable", the next in ".unreadable-2", then
    // ".unreadable-3", so an earlier one is not replaced by the rename.
    for (int number = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, error)); ++number) {
        aside = std::filesystem::path(file.string() + ".unreadable-" + std::to_string(number));
    }
    std::filesystem::rename(file, aside, error);
    if (error) {
        // Left where it is, and never written over: this run's changes are not kept.
        catalogBlocked_ = true;
        log.error("The catalog file %{public}s could not be read nor moved aside; this run keeps no changes",
                  {file.string()});
        return;
    }
    log.error("The catalog file could not be read; it was kept as %{public}s and the catalog starts clean",
              {aside.string()});
}

// Without a main loop the catalog is written at once. With one, the first change starts the delay
// and further changes before it ends join that write, so a series of quick edits costs one file
// write.
void SimulatedLightroom::catalogChanged() {
    if (!mainLoop_) return storeCatalog();
    if (std::exchange(catalogPending_, true)) return;
    // The delayed call may come after this object is destroyed. The weak pointer is tested before
    // any member is read; the pending flag then tells whether quit or processEnded has already
    // written the catalog.
    std::weak_ptr<bool> alive = alive_;
    mainLoop_->asyncAfter(kCatalogSaveDelay, [this, alive] {
        if (alive.lock() && catalogPending_) storeCatalog();
    });
}

// The pending flag is cleared first, so a later change can schedule a new write even if this one
// is skipped or fails. After a failure catalogStored_ keeps the old text, and the next call tries
// again.
void SimulatedLightroom::storeCatalog() {
    catalogPending_ = false;
    if (catalogBlocked_) return;
    // The text has a single line when its first newline is also its last character: in 7
    // characters that is index 6, and 6 + 1 = 7. Such a text is written only when a catalog was
    // stored before.
    const std::string text = develop_->catalogText();
    // A clean catalog that was never written needs no file.
    if (text == catalogStored_ || (catalogStored_.empty() && text.find('\n') + 1 == text.size())) return;
    Files::createDirectory(preferencesFolder_);
    std::error_code error;
    if (Files::writeAtomically(catalogFile(), text, 0644, error)) {
        catalogStored_ = text;
    } else {
        Logger("com.kestrune.simulator", "Lightroom")
            .error("The catalog file %{public}s could not be written: %{public}s", {catalogFile().string(), error.message()});
    }
}

// Sets and stores the choice without running the loader or the unloader, unlike the manager's
// buttons. A plug-in already loaded stays loaded for this run, and an open manager window shows
// the new state.
void SimulatedLightroom::setPluginEnabled(bool enabled) {
    kestruneEnabled_ = enabled;
    storePluginEnabled();
    for (auto& plugin : listed_) {
        if (plugin.name == "Kestrune") plugin.enabled = enabled;
    }
    refreshPluginManager();
}

bool SimulatedLightroom::pluginEnabled() const { return kestruneEnabled_; }
// The loader is only kept here, not run: one set after a start is first called at the next load.
void SimulatedLightroom::setPluginLoader(std::function<void()> loader) { pluginLoader_ = std::move(loader); }

void SimulatedLightroom::setPluginUnloader(std::function<void()> unloader) { pluginUnloader_ = std::move(unloader); }
int SimulatedLightroom::pluginLoads() const { return pluginLoads_; }
// Null while the application is not running. The manager's node below is null whenever its window
// is closed.
SimulatedAXNode::Ptr SimulatedLightroom::menuBarNode() const { return menuBar_; }
SimulatedAXNode::Ptr SimulatedLightroom::pluginManagerWindowNode() const { return managerWindow_; }

// These nodes are null while there is no tree, and a rebuild replaces them, so callers should ask
// again after changing the frame or restarting.
SimulatedAXNode::Ptr SimulatedLightroom::applicationNode() const { return app_; }
SimulatedAXNode::Ptr SimulatedLightroom::mainWindowNode() const { return mainWindow_; }
SimulatedAXNode::Ptr SimulatedLightroom::resetButtonNode() const { return reset_; }
SimulatedAXNode::Ptr SimulatedLightroom::neighbourButtonNode() const { return neighbourNode_; }
SimulatedAXNode::Ptr SimulatedLightroom::focusedNode() const { return focused_; }
SimulatedAXNode::Ptr SimulatedLightroom::autoSyncSwitchNode() const { return autoSyncSwitch_; }

// Found by the English caption whatever language the interface shows, so "Temp" works while the
// identifier "Temperature" does not. An unknown caption, or an application that isn't running,
// gives null.
SimulatedAXNode::Ptr SimulatedLightroom::sliderNode(const std::string& englishCaption) const {
    for (const auto& row : rows_) {
        if (row.caption == englishCaption) return row.slider;
    }
    return nullptr;
}

SimulatedAXNode::Ptr SimulatedLightroom::fieldNode(const std::string& englishCaption) const {
    for (const auto& row : rows_) {
        if (row.caption == englishCaption) return row.field;
    }
    return nullptr;
}

SimulatedAXNode::Ptr SimulatedLightroom::captionNode(const std::string& englishCaption) const {
    for (const auto& row : rows_) {
        if (row.caption == englishCaption) return row.captionNode;
    }
    return nullptr;
}

}  // namespace kestrune
