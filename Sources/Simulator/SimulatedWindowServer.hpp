#pragma once

#include "Platform/WindowServer.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// One window of another process in the simulated window list.
struct SimulatedWindow {
    int number = 0;  // 0: the window server assigns one
    int ownerPID = 0;
    std::string ownerName;
    int layer = 0;
    Rect bounds;
    double alpha = 1.0;
    bool onScreen = true;
    std::string name;
};

// The simulated window server: windows of other processes and this application's own windows
// in one list, ordered by layer (higher first) and, within a layer, front to back. Entries can
// also be given raw, to present what a reader must survive.
class SimulatedWindowServer final : public WindowServer {
public:
    // The height of the menu bar at the top of the main display.
    static constexpr double kMenuBarHeight = 37;

    explicit SimulatedWindowServer(int ownPID);

    // The list is built once after each change of the windows and shared until the next one.
    WindowList onScreenWindowList() const override;
    std::vector<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;
    std::optional<Point> pointerLocation() const override;
    std::uint64_t modifierFlags() const override;
    std::uint32_t pressedMouseButtons() const override;
    int addOwnWindow(const OwnWindow& window) override;
    void updateOwnWindow(const OwnWindow& window) override;
    void removeOwnWindow(int number) override;
    std::vector<OwnWindow> ownWindows() const override;
    void orderOwnWindowBack(int number) override;
    std::vector<int> passThroughWindowNumbers() const override;
    int activeSpace() const override;

    // Simulation controls. New windows go in front of their layer; answers the window number.
    int addWindow(SimulatedWindow window);
    void updateWindow(const SimulatedWindow& window);
    void removeWindow(int number);
    void removeWindowsOf(int pid);
    void orderFront(int number);
    std::optional<SimulatedWindow> window(int number) const;
    // A raw entry placed at the very front of the list, before every ordered window.
    void addRawEntry(PlistValue entry);
    void clearRawEntries();
    // Makes the list unobtainable (the reader gets none).
    void setWindowListAvailable(bool available);

    void setScreens(std::vector<ScreenInfo> screens, std::size_t mainIndex = 0);
    void setPointerLocation(std::optional<Point> location);
    void setModifierFlags(std::uint64_t flags);
    void setPressedMouseButtons(std::uint32_t buttons);
    // The user switches to another Space (the session posts its notice separately).
    void setActiveSpace(int space);
    // The application's own windows front to back within their levels, highest level first.
    std::vector<int> ownWindowOrder() const;

private:
    struct Entry {
        SimulatedWindow window;
        bool own = false;
        bool ignoresMouseEvents = false;
        bool visible = true;
        std::string title;
        bool hasShadow = true;
        std::int64_t order = 0;  // higher is further in front within a layer
        bool panel = false;
        int space = 1;
        std::string identifier;
        bool miniaturized = false;
        bool key = false;
    };
    Entry* findLocked(int number);
    // Higher layers first, then front to back.
    static bool inFront(const Entry* a, const Entry* b);
    PlistValue entryValue(const Entry& entry) const;

    int ownPID_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::vector<PlistValue> raw_;
    // The list as last built; null after any change of what it shows.
    mutable WindowList list_;
    bool available_ = true;
    int nextNumber_ = 100;
    std::int64_t nextOrder_ = 1;
    std::int64_t backOrder_ = 0;
    int activeSpace_ = 1;
    std::vector<ScreenInfo> screens_;
    std::size_t mainScreen_ = 0;
    std::optional<Point> pointer_;
    std::uint64_t modifiers_ = 0;
    std::uint32_t buttons_ = 0;
};

}  // namespace kestrune
