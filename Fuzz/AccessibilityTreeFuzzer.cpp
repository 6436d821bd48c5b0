// Lightroom's Accessibility tree as the walks of its dialogs and menus read it, linked in any way
// the application may answer: an element listed below itself, below several parents or below its
// own children. Every walk ends, enters each element once (so it costs a few messages per element
// of the tree, however the elements are linked) and gives only what it looks for: the Synchronize
// Settings dialog's check boxes, each once, and its first matching button; the Auto Sync item of
// the Settings menu; the menu commands of a scan; the Plug-in Manager's rows and detail buttons.
#include "FuzzLightroomSession.hpp"

#include "Kestrune/Connection/AXElementNode.hpp"
#include "Kestrune/Connection/PluginManagerDriver.hpp"
#include "Kestrune/EventMonitor/NativeAutoSyncReader.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuReader.hpp"
#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Simulator/SimulatedAccessibility.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace kestrune;

namespace {

constexpr const char* kRoles[] = {
    AXRole::window, AXRole::sheet,    AXRole::group, AXRole::scrollArea, AXRole::checkBox, AXRole::button, AXRole::menuBar,
    AXRole::menuBarItem, AXRole::menu, AXRole::menuItem, "AXTable", "AXRow", AXRole::staticText,
};
// Titles the walks look for, beside others.
constexpr const char* kTitles[] = {
    "", "Check All", "Check None", "Synchronize", "Cancel", "Settings", "Sync Settings...", "Enable Auto Sync",
    "Exposure", "Masking", "Mask 1", "Develop", "Enable", "Reload Plug-in", "Edit", "Undo",
};
constexpr std::size_t kMaximumNodes = 48;
constexpr std::size_t kMaximumChildren = 8;

// Every element the tree holds, as the input links them; element 0 is where the walks start.
struct Tree {
    std::vector<SimulatedAXNode::Ptr> nodes;
    std::size_t checkBoxes = 0;
};

Tree build(FuzzedDataProvider& input, const SimulatedAXNode::Ptr& application) {
    Tree tree;
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(1, kMaximumNodes);
    for (std::size_t i = 0; i < count; ++i) {
        const char* role = kRoles[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kRoles) - 1)];
        auto node = application->addChild(role);
        const char* title = kTitles[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kTitles) - 1)];
        node->set(AXAttribute::title, title);
        if (std::string(role) == AXRole::staticText) node->set(AXAttribute::value, std::string("Kestrune\t") + title);
        if (input.ConsumeBool()) node->set(AXAttribute::menuItemCmdChar, ",");
        if (input.ConsumeBool()) node->set(AXAttribute::menuItemCmdVirtualKey, input.ConsumeIntegralInRange<int>(0, 60));
        if (std::string(role) == AXRole::checkBox) ++tree.checkBoxes;
        tree.nodes.push_back(node);
    }
    for (const auto& node : tree.nodes) {
        std::vector<SimulatedAXNode::Ptr> children;
        const std::size_t listed = input.ConsumeIntegralInRange<std::size_t>(0, kMaximumChildren);
        for (std::size_t i = 0; i < listed; ++i) children.push_back(tree.nodes[input.ConsumeIntegralInRange<std::size_t>(0, count - 1)]);
        node->setNodes(AXAttribute::children, children);
    }
    return tree;
}

std::string roleOf(const AXElementRef& element) {
    AXRead read = copyAttribute(*element, AXAttribute::role);
    return read.ok() && read.value.string() ? *read.value.string() : std::string();
}

bool allDifferent(const std::vector<AXElementRef>& elements) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        for (std::size_t j = i + 1; j < elements.size(); ++j) {
            if (axEqual(elements[i], elements[j])) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& sim = fuzz::lightroomSession();
    auto& accessibility = sim.accessibility();
    static int pid = 70000;
    accessibility.removeApplication(pid);
    ++pid;
    auto application = accessibility.application(pid);
    FuzzedDataProvider input(data, size);
    const Tree tree = build(input, application);
    const auto root = accessibility.elementFor(tree.nodes.front());
    application->setNode(AXAttribute::menuBar, tree.nodes.front());
    const int elements = static_cast<int>(tree.nodes.size()) + 1;
    // The messages a walk that enters each element once may send for each element it enters: its
    // own attributes and one read of each element it lists.
    const int perElement = 8 + static_cast<int>(kMaximumChildren);

    accessibility.resetCounters();
    const auto found = TrackedEditsService::checkboxes(root);
    FUZZ_CHECK(accessibility.messageCount() <= 2 * elements);
    std::vector<AXElementRef> boxes = found.globals;
    boxes.insert(boxes.end(), found.masks.begin(), found.masks.end());
    FUZZ_CHECK(boxes.size() <= tree.checkBoxes && allDifferent(boxes));
    for (const auto& box : boxes) FUZZ_CHECK(roleOf(box) == AXRole::checkBox);

    for (const char* label : {"Check All", "Synchronize", "Not a label"}) {
        accessibility.resetCounters();
        const auto button = TrackedEditsService::firstButton(root, label);
        FUZZ_CHECK(accessibility.messageCount() <= 3 * elements);
        if (button) FUZZ_CHECK(roleOf(button) == AXRole::button && TrackedEditsService::matches(button, label));
    }
    accessibility.resetCounters();
    const auto item = TrackedEditsService::first(root, [](const AXElementRef& element) {
        return TrackedEditsService::matches(element, "Sync Settings...");
    });
    FUZZ_CHECK(accessibility.messageCount() <= 2 * elements);
    FUZZ_CHECK(!item || TrackedEditsService::matches(item, "Sync Settings..."));

    accessibility.resetCounters();
    const auto autoSync = NativeAutoSyncReader::findItem(root, LightroomLabels::current());
    FUZZ_CHECK(accessibility.messageCount() <= 2 * elements);
    FUZZ_CHECK(!autoSync || !axEqual(autoSync, root));

    accessibility.resetCounters();
    const auto scan = NativeKeyboardMenuReader::scan(pid);
    FUZZ_CHECK(accessibility.messageCount() <= perElement * elements + 2);
    std::set<std::string> ids;
    for (const auto& entry : scan.entries) FUZZ_CHECK(ids.insert(entry.id()).second);

    // The driver's reads go through nodes of their own: each node's reads are few, and each node
    // is entered once by a walk.
    const auto window = std::make_shared<AXElementNode>(root);
    accessibility.resetCounters();
    const auto rows = PluginManagerDriver::rows(window);
    FUZZ_CHECK(accessibility.messageCount() <= perElement * perElement * elements);
    for (const auto& row : rows) FUZZ_CHECK(row->role() == "AXRow" && PluginManagerDriver::parse(row));
    accessibility.resetCounters();
    if (const auto buttons = PluginManagerDriver::detailButtons(window)) {
        for (const auto& button : *buttons) FUZZ_CHECK(button->role() == AXRole::button && !button->title().empty());
        for (std::size_t i = 0; i < buttons->size(); ++i) {
            for (std::size_t j = i + 1; j < buttons->size(); ++j) FUZZ_CHECK(!(*buttons)[i]->isSame(*(*buttons)[j]));
        }
    }
    FUZZ_CHECK(accessibility.messageCount() <= perElement * perElement * elements);
    return 0;
}
