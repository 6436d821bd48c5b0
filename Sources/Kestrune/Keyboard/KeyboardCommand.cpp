/*
 * Defines the built-in commands and derives from a command's fields what the rest of the program
 * needs: its plug-in action, the modules and tools where its key is in force, the tool it toggles,
 * and the texts its menu title may appear under. Most of this is matched on exact English titles
 * or on ids, so changing either in a table here or in the catalog silently changes the result. The
 * tables are constant or built once on first use, and no function changes a command.
 */
#include "Kestrune/Keyboard/KeyboardCommand.hpp"

#include "Kestrune/Keyboard/AdobeKeyboardTranslations.hpp"
#include "Kestrune/Keyboard/KeyboardPresetMenuTitles.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Keyboard/ShortcutScope.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <utility>

namespace kestrune {
namespace {

constexpr const char* kCommon = "Common Lightroom commands";
constexpr const char* kOwn = "Kestrune";

// Leaves the remaining fields at their defaults: no documented key, no required tool, no menu path
// and an empty module list.
KeyboardCommand builtInCommand(const char* id, const char* title, bool native, const char* category) {
    KeyboardCommand command;
    command.id = id;
    command.title = title;
    command.native = native;
    command.category = category;
    return command;
}

// For a row marked native the id is itself the plug-in action, so renaming such an id changes what
// is sent. The other rows match no title rule in sdkAction and so give no action.
std::vector<KeyboardCommand> buildBuiltIn() {
    return {
        builtInCommand("crop", "Crop", true, kCommon),
        builtInCommand("masking", "Masking", true, kCommon),
        builtInCommand("dust", "Remove", true, kCommon),
        builtInCommand("loupe", "Close tool", true, kCommon),
        builtInCommand("next", "Next photo", true, kCommon),
        builtInCommand("previous", "Previous photo", true, kCommon),
        builtInCommand("library", "Go to Library", true, kCommon),
        builtInCommand("develop", "Go to Develop", true, kCommon),
        builtInCommand("autoTone", "Lightroom Auto Tone", true, kCommon),
        builtInCommand("autoWB", "Lightroom Auto White Balance", true, kCommon),
        builtInCommand("selectAll", "Select all photos", true, kCommon),
        builtInCommand("selectNone", "Select none", true, kCommon),
        builtInCommand("ratingUp", "Increase rating", true, kCommon),
        builtInCommand("ratingDown", "Decrease rating", true, kCommon),
        builtInCommand("widget", "Show / hide widget", false, kOwn),
        builtInCommand("uprightAuto", "Transform — Auto", false, kOwn),
        builtInCommand("uprightOff", "Transform — Off", false, kOwn),
        builtInCommand("autoExposure", "Kestrune Auto Exposure", false, kOwn),
        builtInCommand("recordedSync", "Sync recorded edits", false, kOwn),
        builtInCommand("recordedNoMasks", "Recorded edits without masks", false, kOwn),
        builtInCommand("allSync", "Sync all settings", false, kOwn),
        builtInCommand("updateAI", "Update AI settings", false, kOwn),
    };
}

// Gives commands that are not native the same action names as the matching native built-in
// commands. The titles are compared whole and case-sensitively.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kActionsByTitle = {{
    {"Auto tone", "autoTone"},
    {"Auto white balance", "autoWB"},
    {"Select all photos", "selectAll"},
    {"Deselect all photos", "selectNone"},
    {"Increase rating by one star", "ratingUp"},
    {"Decrease rating by one star", "ratingDown"},
    {"Filmstrip: next photo", "next"},
    {"Filmstrip: previous photo", "previous"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kModuleActions = {{
    {"Library", "library"},
    {"Develop", "develop"},
    {"Map", "map"},
    {"Book", "book"},
    {"Slideshow", "slideshow"},
    {"Print", "print"},
    {"Web", "web"},
}};

// The long dash and the space after it are part of the prefix; its size counts UTF-8 bytes, as the
// comparison in sdkAction does.
constexpr std::string_view kStarRatingPrefix = "Set star rating — ";

// Russian and German forms of seven Lightroom menu labels.
const std::map<std::string, std::vector<std::string>>& adobeMenuLabels() {
    // Keys are written without a trailing colon, since menuTitleVariants strips it before looking
    // here. Lookup is case-sensitive, hence separate rows for "Reset crop" and "Reset Crop".
    static const std::map<std::string, std::vector<std::string>> labels{
        {"Crop", {"Обрезка", "Freistellen"}},
        {"Masking", {"Маскирование", "Maskieren"}},
        {"Remove", {"Remove", "Entfernen"}},
        {"Reset crop", {"Сбросить обрезку", "Freistellen zurücksetzen"}},
        {"Reset Crop", {"Сбросить обрезку", "Freistellen zurücksetzen"}},
        {"Show Clipping", {"Показать усечение", "Beschnitt anzeigen"}},
        {"Mask Overlay Mode", {"Режим наложения маски", "Maskenüberlagerungsmodus"}},
    };
    return labels;
}

// The last character of `text` (a base scalar with any marks that extend it) when that character
// is numeric.
std::optional<std::string> trailingNumericCharacter(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    int32_t start = unicode.length();
    // Walks back over combining marks and joiners until it reaches the character they attach to,
    // leaving start at that base.
    while (start > 0) {
        UChar32 c = unicode.char32At(start - 1);
        // Steps back by one or two UTF-16 units, so a character stored as a surrogate pair is not
        // split.
        start -= U16_LENGTH(c);
        auto kind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
        if (kind != U_GCB_EXTEND && kind != U_GCB_SPACING_MARK && kind != U_GCB_ZWJ) break;
    }
    // True only for empty text, where the loop never ran.
    if (start >= unicode.length()) return std::nullopt;
    UChar32 base = unicode.char32At(start);
    // Accepts every Unicode number category, not just the digits 0 to 9, so a fraction sign or a
    // Roman numeral character passes too.
    if ((U_GET_GC_MASK(base) & U_GC_N_MASK) == 0) return std::nullopt;
    std::string character;
    // Copies from the base to the end, so the marks that follow the base are kept in the result.
    unicode.tempSubString(start).toUTF8String(character);
    return character;
}

}  // namespace

const std::vector<KeyboardCommand>& KeyboardCommand::builtIn() {
    static const std::vector<KeyboardCommand> commands = buildBuiltIn();
    return commands;
}

std::optional<std::string> KeyboardCommand::sdkAction() const {
    // Comes before the title rules, so a native command's title never affects its action.
    if (native) return id;
    for (const auto& [known, action] : kActionsByTitle) {
        if (title == known) return std::string(action);
    }
    for (const auto& [module, action] : kModuleActions) {
        // The title "Go to Map module" gives "map". The built-in "Go to Library" lacks the final
        // word and gets its action by being native.
        if (title == "Go to " + std::string(module) + " module") return std::string(action);
    }
    // "Set star rating — 3" ends in "3" and gives "rating3". A title shorter than the prefix
    // simply compares unequal, and one with the prefix but no number at its end falls through to
    // no action.
    if (title.compare(0, kStarRatingPrefix.size(), kStarRatingPrefix) == 0) {
        if (auto digit = trailingNumericCharacter(title)) return "rating" + *digit;
    }
    if (title == "Remove star rating") return std::string("rating0");
    return std::nullopt;
}

std::optional<std::set<std::string>> KeyboardCommand::contextualDevelopTools() const {
    static const std::map<std::string, std::set<std::string>> tools{
        {"adobe.3a2076bb62ef2f17b760", {"masking"}},
        {"adobe.e02d9f0cef667d0f8311", {"masking"}},
        {"adobe.4c9588641e3a346703da", {"masking", "dust"}},
        {"adobe.06e1b9706dd5a2f266c4", {"masking", "dust"}},
        {"adobe.6c1a1a4211bcd1e2c53e", {"masking", "dust"}},
        {"adobe.bf31d6a72e704118da52", {"masking", "dust"}},
    };
    // No entry is different from an empty set: it tells scope to fall back on the command's
    // required tool.
    auto found = tools.find(id);
    if (found == tools.end()) return std::nullopt;
    return found->second;
}

ShortcutScope KeyboardCommand::scope(const AssignedShortcuts& assigned) const {
    ShortcutScope scope;
    // The assigned keys are passed on to the catalog, so the scope should be worked out from the
    // same assignments the caller is comparing.
    for (auto& module : KeyboardShortcutCatalog::allowedModules(*this, assigned)) scope.modules.insert(std::move(module));
    // The contextual set replaces the required tool rather than adding to it. With neither, the
    // tools stay as ShortcutScope leaves them by default.
    if (auto tools = contextualDevelopTools()) {
        scope.tools = std::move(*tools);
    } else if (requiredTool) {
        scope.tools = std::set<std::string>{*requiredTool};
    }
    return scope;
}

std::vector<std::string> KeyboardCommand::menuTitleVariants(std::string_view title) {
    std::string full(title);
    // Strips one colon at most. "Crop:" gives "Crop:" and "Crop" followed by the translations of
    // "Crop"; a title without a colon appears twice, so callers must accept duplicates.
    std::string base = !full.empty() && full.back() == ':' ? full.substr(0, full.size() - 1) : full;
    std::vector<std::string> variants{full, base};
    // A row in the local label table takes the place of the general translations for that title;
    // those are consulted only when there is no row.
    if (auto labels = adobeMenuLabels().find(base); labels != adobeMenuLabels().end()) {
        variants.insert(variants.end(), labels->second.begin(), labels->second.end());
    } else {
        if (const auto* translations = AdobeKeyboardTranslations::find(base)) {
            variants.insert(variants.end(), translations->begin(), translations->end());
        }
    }
    // These titles are added whichever branch ran above, so one title can collect variants from
    // two sources.
    const auto& localized = KeyboardPresetMenuTitles::localized();
    if (auto found = localized.find(base); found != localized.end()) {
        variants.insert(variants.end(), found->second.begin(), found->second.end());
    }
    return variants;
}

std::optional<KeyboardToolToggle> assignedCommand(const KeyboardCommand& command) {
    if (command.id == "crop") return KeyboardToolToggle::crop;
    if (command.id == "dust") return KeyboardToolToggle::remove;
    if (command.id == "masking") return KeyboardToolToggle::masking;
    // Titles are trusted only for commands without a menu path; a menu command with one of these
    // titles gives no tool. The id checks above apply regardless of the path.
    if (!command.menuPath) {
        if (command.title == "Select the Crop tool (from any module)") return KeyboardToolToggle::crop;
        if (command.title == "Select the Spot Removal tool") return KeyboardToolToggle::remove;
        if (command.title == "Open / close Masking") return KeyboardToolToggle::masking;
    }
    return std::nullopt;
}

}  // namespace kestrune
