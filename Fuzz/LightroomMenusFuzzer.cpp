// Lightroom's menu bar as Accessibility shows it, in any shape a Lightroom version, a plug-in or a
// half-built menu may give it, and the menu rows saved from earlier reads ("keyboard.menuCatalog.v1")
// as a settings file may hold them. A scan records only Lightroom's own command items, each once,
// in path order, with keys of the four modifiers; what it records is stored and read back as it
// was; saved rows that read are stored again unchanged. The Plug-in Manager driver's search of the
// same menu bar finds only an item of Command-Option-comma, whatever numbers the items hold.
#include "FuzzSupport.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuReader.hpp"
#include "Kestrune/Connection/AXElementNode.hpp"
#include "Kestrune/Connection/PluginManagerDriver.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/UserDefaults.hpp"
#include "Simulator/SimulatedAccessibility.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <set>

using namespace kestrune;

namespace {

// Titles a real menu bar holds, so that inputs reach Lightroom's own paths as well as other ones.
constexpr const char* kTitles[] = {
    "Lightroom Classic", "File", "Edit", "Library", "Photo", "Settings", "Tools", "View", "Window", "Help",
    "Crop", "Undo Crop", "Redo", "Reset Crop", "Open Recent", "Catalog.lrcat - Develop", "Copy", "Minimize",
    "Werkzeuge", "Bearbeiten", "Инструменты", "Apple", "\uF8FF", "Sign In…", "Export...", "Set Flag", "a@b",
    "", " ", "Crop:",
};
constexpr const char* kRoles[] = {AXRole::menuBarItem, AXRole::menu, AXRole::menuItem, AXRole::button};
constexpr int kMaximumNodes = 400;

// Builds a menu tree from the input: each attribute present or not, of the expected kind or not.
class MenuBuilder {
public:
    explicit MenuBuilder(FuzzedDataProvider& input) : input_(input) {}

    void fill(const SimulatedAXNode::Ptr& parent, int depth) {
        while (nodes_ < kMaximumNodes && input_.remaining_bytes() > 0 && input_.ConsumeBool()) {
            ++nodes_;
            auto node = parent->addChild(kRoles[input_.ConsumeIntegralInRange<std::size_t>(0, std::size(kRoles) - 1)]);
            if (auto title = text()) node->set(AXAttribute::title, *title);
            if (auto character = text()) node->set(AXAttribute::menuItemCmdChar, *character);
            if (auto key = number()) node->set(AXAttribute::menuItemCmdVirtualKey, *key);
            if (auto modifiers = number()) node->set(AXAttribute::menuItemCmdModifiers, *modifiers);
            switch (input_.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: node->set(AXAttribute::enabled, true); break;
            case 1: node->set(AXAttribute::enabled, false); break;
            case 2: node->set(AXAttribute::enabled, "yes"); break;
            default: break;
            }
            if (depth < NativeKeyboardMenuReader::kMaximumDepth + 2) fill(node, depth + 1);
        }
    }

private:
    // A text as Accessibility gives it (always Unicode), a number in its place, or nothing.
    std::optional<AXValue> text() {
        switch (input_.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return AXValue(kTitles[input_.ConsumeIntegralInRange<std::size_t>(0, std::size(kTitles) - 1)]);
        case 1: {
            std::string own = input_.ConsumeRandomLengthString(24);
            if (!Unicode::isValidUtf8(own)) return std::nullopt;
            return AXValue(own);
        }
        case 2: return AXValue(input_.ConsumeIntegral<int>());
        default: return std::nullopt;
        }
    }
    std::optional<AXValue> number() {
        switch (input_.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return AXValue(input_.ConsumeIntegralInRange<int>(-2, 200));
        case 1: return AXValue(input_.ConsumeFloatingPoint<double>());
        case 2: return AXValue("12");
        default: return std::nullopt;
        }
    }

    FuzzedDataProvider& input_;
    int nodes_ = 0;
};

void checkStoredRoundTrip(const std::vector<NativeKeyboardMenuEntry>& entries, UserDefaults& defaults) {
    FUZZ_CHECK(NativeKeyboardMenuCatalog::store(entries, defaults));
    FUZZ_CHECK(NativeKeyboardMenuEntry::saved(defaults) == entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& sim = fuzz::simulatedPlatform();
    auto& defaults = UserDefaults::standard();

    // The saved rows: any bytes as the stored data.
    defaults.set(NativeKeyboardMenuEntry::kSavedKey, PlistValue::Data(data, data + size));
    const auto saved = NativeKeyboardMenuEntry::saved(defaults);
    for (const auto& entry : saved) FUZZ_CHECK(NativeKeyboardMenuEntry::isLightroomPath(entry.path));
    if (!saved.empty()) checkStoredRoundTrip(saved, defaults);

    // The same bytes as a menu bar, on an application of its own.
    static int pid = 90000;
    sim.accessibility().removeApplication(pid);
    ++pid;
    auto application = sim.accessibility().application(pid);
    auto menuBar = application->addChild(AXRole::menuBar);
    application->setNode(AXAttribute::menuBar, menuBar);
    FuzzedDataProvider input(data, size);
    MenuBuilder(input).fill(menuBar, 0);

    const auto scan = NativeKeyboardMenuReader::scan(pid);
    FUZZ_CHECK(!scan.complete || !scan.entries.empty());
    std::set<std::string> ids;
    for (const auto& entry : scan.entries) {
        FUZZ_CHECK(ids.insert(entry.id()).second);
        FUZZ_CHECK(NativeKeyboardMenuEntry::isLightroomPath(entry.path));
        FUZZ_CHECK(entry.path.size() <= static_cast<std::size_t>(NativeKeyboardMenuReader::kMaximumDepth) + 1);
        for (const auto& part : entry.path) FUZZ_CHECK(!part.empty());
        if (entry.shortcut) {
            FUZZ_CHECK((entry.shortcut->modifiers & ~RecordedShortcut::kModifierKeyMask) == 0);
            FUZZ_CHECK(!entry.shortcut->keyName.empty());
        }
    }
    auto sorted = scan.entries;
    NativeKeyboardMenuReader::sortByPath(sorted);
    FUZZ_CHECK(sorted == scan.entries);
    FUZZ_CHECK(NativeKeyboardMenuCatalog::merged(scan.entries, scan.entries) == scan.entries);
    checkStoredRoundTrip(scan.entries, defaults);

    const auto bar = std::make_shared<AXElementNode>(sim.accessibility().elementFor(menuBar));
    const auto item = PluginManagerDriver::findMenuItem(bar);
    FUZZ_CHECK(!item || (item->menuItemCmdChar() == "," && item->menuItemCmdModifiers() == 3));
    return 0;
}
