/*
 * Turns the static rows of the Adobe catalog into KeyboardCommand values, once, and hands out the
 * same list from then on. buildCommands walks the rows in table order, resolves each key name to a
 * macOS key code, splits the module text and copies the optional texts where they are present. A
 * key name without a code in the table below costs a command its documented shortcut, not its
 * place in the list.
 */
#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"

#include "Kestrune/Keyboard/AdobeKeyboardCatalogRows.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace kestrune {
namespace {

// The macOS virtual key code of every documented key name, on the US (ANSI) layout.
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 68> kDocumentedKeyCodes = {{
    {"A", 0},           {"S", 1},           {"D", 2},          {"F", 3},         {"H", 4},
    {"G", 5},           {"Z", 6},           {"X", 7},          {"C", 8},         {"V", 9},
    {"B", 11},          {"Q", 12},          {"W", 13},         {"E", 14},        {"R", 15},
    {"Y", 16},          {"T", 17},          {"1", 18},         {"2", 19},        {"3", 20},
    {"4", 21},          {"6", 22},          {"5", 23},         {"=", 24},        {"9", 25},
    {"7", 26},          {"-", 27},          {"8", 28},         {"0", 29},        {"]", 30},
    {"O", 31},          {"U", 32},          {"[", 33},         {"I", 34},        {"P", 35},
    {"Return", 36},     {"L", 37},          {"J", 38},         {"'", 39},        {"K", 40},
    {";", 41},          {"\\", 42},         {",", 43},         {"/", 44},        {"N", 45},
    {"M", 46},          {".", 47},          {"Tab", 48},       {"Spacebar", 49}, {"`", 50},
    {"Delete", 51},     {"Esc", 53},        {"F5", 96},        {"F6", 97},       {"F7", 98},
    {"F8", 100},        {"F11", 103},       {"F12", 111},      {"Home", 115},    {"Page Up", 116},
    {"End", 119},       {"F2", 120},        {"Page Down", 121}, {"F1", 122},     {"Left Arrow", 123},
    {"Right Arrow", 124}, {"Down Arrow", 125}, {"Up Arrow", 126},
}};

// Compares names exactly, case included, so a row's keyName must be spelled as in the table: "Esc"
// gives 53, "Escape" gives nothing.
std::optional<std::uint16_t> documentedKeyCode(std::string_view keyName) {
    for (const auto& [name, code] : kDocumentedKeyCodes) {
        if (name == keyName) return code;
    }
    return std::nullopt;
}

// Cuts at each comma without trimming: "a,b" gives two entries, "a,,b" keeps an empty middle one,
// "a," gives just "a", and an empty text gives an empty list.
std::vector<std::string> splitModules(std::string_view modules) {
    std::vector<std::string> list;
    while (!modules.empty()) {
        auto comma = modules.find(',');
        list.emplace_back(modules.substr(0, comma));
        if (comma == std::string_view::npos) break;
        modules.remove_prefix(comma + 1);
    }
    return list;
}

std::vector<KeyboardCommand> buildCommands() {
    std::vector<KeyboardCommand> commands;
    commands.reserve(kAdobeKeyboardCatalogRows.size());
    for (const auto& row : kAdobeKeyboardCatalogRows) {
        KeyboardCommand command;
        command.id = row.id;
        command.title = row.title;
        command.native = false;
        // at() throws when a row's category is outside the 16 names, so a bad index ends the build
        // instead of reading past the array.
        command.category = kAdobeKeyboardCatalogCategories.at(row.category);
        // Null has to be tested first: a string_view cannot be made from a null pointer.
        if (row.keyName) {
            if (auto code = documentedKeyCode(row.keyName)) {
                command.documentedShortcut = RecordedShortcut{*code, row.modifiers, row.keyName};
            }
        }
        command.modules = splitModules(row.modules);
        if (row.requiredTool) command.requiredTool = row.requiredTool;
        if (row.unavailableReason) command.unavailableReason = row.unavailableReason;
        commands.push_back(std::move(command));
    }
    return commands;
}

}  // namespace

const std::vector<KeyboardCommand>& AdobeKeyboardCatalog::commands() {
    static const std::vector<KeyboardCommand> commands = buildCommands();
    return commands;
}

}  // namespace kestrune
