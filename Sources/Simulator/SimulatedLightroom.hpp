#pragma once

#include "Platform/RunLoop.hpp"
#include "Simulator/SimulatedAccessibility.hpp"
#include "Simulator/SimulatedLightroomMenus.hpp"
#include "Simulator/SimulatedLightroomAutoSync.hpp"
#include "Simulator/SimulatedLightroomDevelopLabels.hpp"
#include "Simulator/SimulatedLightroomBrushPanel.hpp"
#include "Simulator/SimulatedLightroomDevelop.hpp"
#include "Simulator/SimulatedLightroomFilmstrip.hpp"
#include "Simulator/SimulatedLightroomSyncDialog.hpp"
#include "Simulator/SimulatedSession.hpp"
#include "Simulator/SimulatedWindowServer.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Where Lightroom's keyboard focus rests, for the focus scenarios of the simulation.
enum class LightroomFocus {
    canvas,              // the photo area of the main window
    textField,           // a value field of the Develop panel
    textArea,            // a caption field
    comboBox,            // the profile chooser
    sheet,               // a button of a sheet on the main window
    dialog,              // a button of a dialog window (subrole "AXDialog")
    systemDialog,        // a button of a system dialog (subrole "AXSystemDialog")
    modalWindow,         // a button of a standard window that reports itself modal
    floatingWindow,      // a button of a standard window that reports itself not modal
    windowWithoutModal,  // a button of a window without a modal attribute
    menu,                // an item of an open menu
    nested,              // a group `depth` levels below the main window
    unreadableRole,      // below an element whose role cannot be read
    none,                // no focused element
};

// Lightroom Classic in the simulated session: its bundle on disk (version, localizations and
// their TranslatedStrings.txt), its preferences, its process, its windows in the window list
// and its Accessibility tree — the catalog window with the Develop panel, its Reset button and
// the Previous/Sync neighbour, the Basic panel's captions, sliders and fields, the Auto Sync
// switch, and the focus scenarios above.
class SimulatedLightroom {
public:
    static constexpr const char* kBundleIdentifier = "com.adobe.LightroomClassicCC7";
    static constexpr const char* kName = "Adobe Lightroom Classic";

    SimulatedLightroom(SimulatedSession& session, SimulatedAccessibility& accessibility,
                       SimulatedWindowServer& windowServer, std::filesystem::path preferencesFolder);
    ~SimulatedLightroom();
    SimulatedLightroom(const SimulatedLightroom&) = delete;
    SimulatedLightroom& operator=(const SimulatedLightroom&) = delete;

    // Writes the application bundle (Info.plist with the version and the localizations'
    // TranslatedStrings.txt) and registers it.
    void install(const std::string& version = "14.1", const std::vector<std::string>& localizations = {"en", "de"});
    void uninstall();
    bool isInstalled() const;
    std::filesystem::path bundlePath() const;
    std::filesystem::path translatedStringsPath(const std::string& localization) const;
    // Replaces (or adds) a localization's text table.
    void writeTranslatedStrings(const std::string& localization, const std::string& text);

    // "AppleLanguages" in Lightroom's preferences domain; none removes it. Read at start.
    void setAppleLanguages(const std::optional<std::vector<std::string>>& languages);
    std::filesystem::path preferencesFile() const;
    // The language the running interface shows ("en" when not running).
    std::string interfaceLanguage() const;

    // Starts the process (frontmost unless `activate` is false); a running one is kept.
    SimulatedApplicationPtr start(bool activate = true);
    void quit();
    // Quits and starts again: a new process with a new process identifier.
    SimulatedApplicationPtr restart(bool activate = true);
    void bringForward();
    bool isRunning() const;
    SimulatedApplicationPtr application() const;
    int pid() const;

    // Interface state; applied at once while running, and kept for the next start.
    void setCatalogName(const std::string& name);
    std::string catalogWindowTitle() const;
    void setCatalogWindowMinimized(bool minimized);
    void setMainWindowFrame(const Rect& frame);
    // Its process ended (quit through the session or asked to quit): its interface goes.
    void processEnded();
    Rect mainWindowFrame() const;
    // Another window of the running Lightroom (a second display's window, a small palette, one
    // moved off every screen): in the window list on `layer` and in the Accessibility tree with
    // `title`, until it is closed or Lightroom quits. Answers its window number (0 when not running).
    int openWindow(const Rect& frame, const std::string& title, int layer = 0);
    void closeWindow(int number);
    void setModule(const std::string& module);  // as the plug-in names it: "library", "develop", …
    std::string module() const;
    void setTool(const std::string& tool);
    std::string tool() const;
    // The Library module's view of the photos: "grid" or "loupe".
    void setLibraryView(const std::string& view);
    std::string libraryView() const { return libraryView_; }
    void setPhotoEditable(bool editable);       // the Reset button's enabled state follows it
    bool photoEditable() const;
    void setAutoSync(bool on);
    bool autoSync() const { return autoSync_; }
    // The Auto Sync switch lies at the foot of the "right" panel window, below its header's groups
    // and the scroll area of the Develop panels, beside the Sync and Reset buttons.
    void setAutoSyncSwitchMode(AutoSyncSwitchMode mode);
    // "Enable Auto Sync" in Develop's Settings menu: how its press answers, how often it was
    // pressed (answered with success, changing Auto Sync or not), and its node (null outside Develop).
    void setAutoSyncMenuItemBehavior(AutoSyncMenuItemBehavior behavior);
    int autoSyncMenuItemPresses() const;
    SimulatedAXNode::Ptr autoSyncMenuItemNode() const;
    SimulatedAXNode::Ptr rightPanelWindowNode() const;
    // The scroll area of the Develop panels in the right panel window: its content moves by `dy`
    // points (down for a positive `dy`), never further than its first element reaching the area's
    // top or its last the area's bottom.
    void scrollRightPanels(double dy);
    // How far one line of a scroll wheel moves the Develop panels, in points.
    static constexpr double kScrollLine = 20.0;
    // The columns of a slider row in the Develop panels (caption, slider, number field), as
    // offsets from the panels' right edge: the caption holds the longest of its languages' words.
    struct SliderRowColumns {
        static constexpr double caption = 290, captionWidth = 90;
        static constexpr double slider = 190, sliderWidth = 130;
        static constexpr double field = 55, fieldWidth = 45;
    };
    // Takes a key out of a localization's TranslatedStrings.txt (Lightroom's file lacks it).
    void removeTranslation(const std::string& localization, const std::string& key);
    // Where delayed behaviour is scheduled; the platform record sets it.
    void setMainLoop(RunLoop* loop);
    // Brings Lightroom to the front once `seconds` have passed on the main loop.
    void bringForwardAfter(double seconds);
    // Runs `work` once `seconds` have passed on the main loop (Lightroom acting late).
    void after(double seconds, std::function<void()> work);
    // The button left of Reset: "Previous", "Sync", "Sync..." or "Auto Sync" (by its English
    // name, titled in the interface language); none leaves Reset alone in its row.
    void setResetNeighbour(const std::optional<std::string>& englishTitle);
    // Whether a hit on the Reset button lands on its inner text label instead of the button.
    void setResetLabelInside(bool inside);
    // Lightroom rebuilds its panel: handles of the old Reset button become invalid.
    void rebuildResetButton();
    int resetPresses() const;
    void setFocus(LightroomFocus focus, int depth = 0);

    // Latency of every Accessibility message to Lightroom, and whether it answers at all.
    void setLatency(double seconds);
    void setResponding(bool responding);

    // The Plug-in Manager: menu item "File > Plug-in Manager..." (Option-Shift-Command-comma, beside
    // the decoys Command-comma and Option-Command-comma), a window whose list shows one row per
    // plug-in ("name<tab>status"; the application's "Kestrune" while its folder lies in the Modules
    // folder), a detail area whose titled buttons are Show in Finder, Enable, Disable and Reload
    // Plug-in for the selected row (enabled as the plug-in's state allows), and the default button
    // Done that closes the window. Lightroom loads the application's plug-in (a new run) when it is
    // enabled or reloaded there, at a start while it is enabled — and only when its folder was in
    // the Modules folder when Lightroom started.
    void openPluginManager();
    bool isPluginManagerOpen() const;
    // A key event delivered to Lightroom: its Plug-in Manager shortcut opens the Plug-in Manager.
    void receivedKey(const SessionEvent& event);
    // A scroll-wheel event delivered to Lightroom over the Develop panels scrolls them: each line
    // of its first axis (positive towards the top of the content) by kScrollLine.
    void receivedScroll(const SessionEvent& event);
    // Whether Lightroom has the application's plug-in switched on; kept across starts, and across
    // runs of the simulation in a file beside Lightroom's preferences (read at start when present).
    void setPluginEnabled(bool enabled);
    bool pluginEnabled() const;
    std::filesystem::path pluginStateFile() const;
    // The open catalog's file beside Lightroom's preferences: the Develop photos' settings and
    // ratings (SimulatedLightroomDevelop::catalogText), read back at Lightroom's first start in a
    // run of the simulation and written whole and atomically a moment after each change, when
    // Lightroom quits and when the simulation ends. A file that cannot be read is kept beside it
    // (the name with ".unreadable" added, or ".unreadable-2" and on when that is taken) and the
    // catalog starts clean; one that cannot even be moved aside is left alone, and the run keeps
    // no changes. Each of these is logged.
    std::filesystem::path catalogFile() const;
    static constexpr double kCatalogSaveDelay = 1.0;
    // A photo's settings changed (SimulatedLightroomDevelop::changed calls it).
    void catalogChanged();
    // Writes the catalog now when it changed since it was last written.
    void storeCatalog();
    // Called each time Lightroom loads the application's plug-in.
    void setPluginLoader(std::function<void()> loader);
    // Called when Lightroom lets go of a loaded plug-in: it is disabled in the Plug-in Manager, or
    // Lightroom starts again after a run that had it loaded.
    void setPluginUnloader(std::function<void()> unloader);
    int pluginLoads() const;
    std::filesystem::path modulesFolder() const;
    SimulatedAXNode::Ptr menuBarNode() const;
    // The menu bar: its items, switches and the log of presses.
    SimulatedLightroomMenus& menus() { return *menus_; }
    // The Develop panels' captions in the right panel window (shown on request).
    SimulatedLightroomDevelopLabels& developLabels();
    // The brush panel of the tools "masking" and "dust", with its switches and the log of writes.
    SimulatedLightroomBrushPanel& brushPanel() { return *brushPanel_; }
    // The Develop module's photos, Tool Overlay and its pop-up.
    SimulatedLightroomDevelop& develop() { return *develop_; }
    // The module picker and the filmstrip with the selection, which answer clicks.
    SimulatedLightroomFilmstrip& filmstrip() { return *filmstrip_; }
    SimulatedAXNode::Ptr pluginManagerWindowNode() const;

    // Nodes of the running interface (null when not running).
    SimulatedAXNode::Ptr applicationNode() const;
    SimulatedAXNode::Ptr mainWindowNode() const;
    SimulatedAXNode::Ptr resetButtonNode() const;
    SimulatedAXNode::Ptr neighbourButtonNode() const;
    SimulatedAXNode::Ptr focusedNode() const;
    // The Develop panels' sliders (those with a setting's identifier) and the Basic panel's fields
    // show the current photo's values; SimulatedLightroomDevelop::changed() calls it.
    void showDevelopValues();
    // The Basic panel's slider, field or caption for "Temp", "Tint", "Exposure" or "Contrast".
    SimulatedAXNode::Ptr sliderNode(const std::string& englishCaption) const;
    SimulatedAXNode::Ptr fieldNode(const std::string& englishCaption) const;
    SimulatedAXNode::Ptr captionNode(const std::string& englishCaption) const;
    SimulatedAXNode::Ptr autoSyncSwitchNode() const;
    int mainWindowNumber() const { return mainWindowNumber_; }

    // The Synchronize Settings dialog that Develop's "Settings > Sync Settings..." opens; the item
    // is enabled in Develop while two or more photos are selected.
    static constexpr const char* kSyncSettingsMenuItem = "Settings/Sync Settings...";
    SimulatedLightroomSyncDialog& syncDialog();
    void setSelectedPhotos(int count);
    int selectedPhotos() const { return selectedPhotos_; }
    bool syncSettingsEnabled() const;
    void openSyncDialog();

private:
    friend class SimulatedLightroomBrushPanel;
    struct Row {
        std::string caption;
        std::string key;  // the setting it shows
        SimulatedAXNode::Ptr captionNode, slider, field;
    };
    void buildInterface();
    void tearDownInterface();
    void buildButtonRow();
    void buildResetButton();
    void buildFocus();
    void updateTitle();
    void updateAutoSync();
    void buildRightPanel();
    void applyAutoSyncSwitchMode();
    std::string label(const std::string& key) const;
    std::string chooseLanguage() const;
    SimulatedAXNode::Ptr addWindow(const std::string& subrole, std::optional<bool> modal, const Rect& frame,
                                   const std::string& title);
    void buildMenuBar();
    void refreshPluginManager();
    void closePluginManager();
    void pressPluginButton(const std::string& which);
    void loadPlugin();
    bool pluginFolderPresent() const;
    void storePluginEnabled();
    void openCatalog();

    SimulatedSession& session_;
    std::unique_ptr<SimulatedLightroomMenus> menus_;
    std::unique_ptr<SimulatedLightroomDevelopLabels> developLabels_;
    std::unique_ptr<SimulatedLightroomBrushPanel> brushPanel_;
    std::unique_ptr<SimulatedLightroomDevelop> develop_;
    std::unique_ptr<SimulatedLightroomFilmstrip> filmstrip_ = std::make_unique<SimulatedLightroomFilmstrip>(*this);
    SimulatedAccessibility& accessibility_;
    SimulatedWindowServer& windowServer_;
    std::filesystem::path preferencesFolder_;

    std::string catalogName_ = "Lightroom Catalog-v13";
    std::string module_ = "library";
    std::string tool_;
    std::string libraryView_ = "grid";
    bool photoEditable_ = true;
    bool autoSync_ = false;
    bool minimized_ = false;
    Rect mainFrame_{0, 38, 1440, 900};
    std::optional<std::string> neighbour_ = std::string("Previous");
    bool labelInside_ = false;
    LightroomFocus focus_ = LightroomFocus::canvas;
    int focusDepth_ = 0;
    double latency_ = 0;
    bool responding_ = true;
    AutoSyncSwitchMode switchMode_ = AutoSyncSwitchMode::normal;
    RunLoop* mainLoop_ = nullptr;
    int resetPresses_ = 0;

    // The running interface.
    int pid_ = 0;
    std::string language_ = "en";
    int mainWindowNumber_ = 0;
    std::vector<int> extraWindowNumbers_;
    std::vector<std::pair<int, SimulatedAXNode::Ptr>> openedWindows_;
    SimulatedAXNode::Ptr app_, mainWindow_, buttonRow_, reset_, neighbourNode_, autoSyncSwitch_, canvas_, panel_,
        comboBox_, textArea_, focused_;
    SimulatedAXNode::Ptr rightWindow_, rightFoot_, rightPanels_;
    int rightWindowNumber_ = 0;
    std::vector<SimulatedAXNode::Ptr> focusNodes_;
    std::vector<Row> rows_;

    // The Plug-in Manager and the plug-ins it lists (name → enabled), in list order.
    struct ListedPlugin {
        std::string name;
        bool enabled;
        SimulatedAXNode::Ptr row, text;
    };
    std::function<void()> pluginLoader_;
    bool kestruneEnabled_ = false;
    bool installedAtStart_ = false;
    int pluginLoads_ = 0;
    bool loadedThisRun_ = false;
    std::function<void()> pluginUnloader_;
    SimulatedAXNode::Ptr menuBar_, managerWindow_, enableButton_, disableButton_, reloadButton_, statusText_, pathText_;
    std::vector<ListedPlugin> listed_;
    std::size_t selectedRow_ = 0;
    int managerWindowNumber_ = 0;

    std::unique_ptr<SimulatedLightroomSyncDialog> syncDialog_;
    int selectedPhotos_ = 1;

    // The catalog's file: read once, then the text last written (or read) and whether a write waits.
    bool catalogOpened_ = false;
    std::string catalogStored_;
    bool catalogPending_ = false;
    bool catalogBlocked_ = false;  // an unreadable file that could not be moved aside
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
