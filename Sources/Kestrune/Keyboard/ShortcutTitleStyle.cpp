/*
 * Tidies a title in steps whose order matters: literal replacements, then the verb and tool
 * patterns, then runs of spaces. The split works on that finished text, so the remarks in
 * `moduleNotes` have to be spelled as they stand after tidying.
 */
#include "Kestrune/Keyboard/ShortcutTitleStyle.hpp"

#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

namespace kestrune {
namespace {

// Group 2 is the capital to lower, and group 3 asks for a small letter after it: "Show/Hide
// Toolbar" becomes "Show/hide Toolbar".
constexpr const char* kVerbSlashPattern = "^(Show|Hide|Open|Expand|Lock|Enable|Always|Never)/([A-Z])([a-z]+)";
constexpr const char* kSelectToolPattern =
    "^Select (?!the |all |only |next |previous |photo |text |flagged |a |an |multiple |one )([A-Z][^()]*? tool)";
constexpr const char* kSelectToolTemplate = "Select the $1";

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Goes on after the inserted text, so four spaces still leave two after one pass and
        // display() has to repeat.
        at += to.size();
    }
}

}  // namespace

std::string ShortcutTitleStyle::display(std::string_view title) {
    const TextServices& text = Platform::current().text;
    std::string result = Unicode::trimmed(title);
    replaceAll(result, "Explorer/Finder", "Finder");
    replaceAll(result, "Recycling Bin (Windows) or Trash (macOS)", "Trash");
    replaceAll(result, "Recycle Bin (Windows) or Trash (macOS)", "Trash");
    replaceAll(result, "advance settings", "advanced settings");
    // Has to come before the verb pattern, which knows only the bare slash: "Show / Hide" would
    // not match it.
    replaceAll(result, " / ", "/");

    static const auto verbSlash = text.regularExpression(kVerbSlashPattern);
    if (verbSlash) {
        if (auto match = verbSlash->firstMatch(result); match && match->groups.size() == 4 && match->groups[2]) {
            auto [begin, end] = *match->groups[2];
            if (end == begin + 1 && end <= result.size() && result[begin] >= 'A' && result[begin] <= 'Z') {
                result[begin] = static_cast<char>(result[begin] - 'A' + 'a');
            }
        }
    }

    static const auto selectTool = text.regularExpression(kSelectToolPattern);
    if (selectTool) result = selectTool->replacingMatches(result, kSelectToolTemplate);

    while (result.find("  ") != std::string::npos) replaceAll(result, "  ", " ");
    return result;
}

ShortcutTitleStyle::Parts ShortcutTitleStyle::split(std::string_view title) {
    std::string shown = display(title);
    for (const auto& [remark, label] : moduleNotes) {
        // The space in front keeps a title that is nothing but a remark whole, as the trimmed text
        // has none before it.
        std::string ending = " " + std::string(remark);
        if (shown.ends_with(ending)) {
            return Parts{shown.substr(0, shown.size() - ending.size()), std::string(label)};
        }
    }
    return Parts{std::move(shown), std::nullopt};
}

}  // namespace kestrune
