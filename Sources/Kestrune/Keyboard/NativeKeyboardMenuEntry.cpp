/*
 * Describes one menu item by its titles and decides which menu paths count as Lightroom's commands
 * and which of those may be offered for a key. The path checks compare titles in a folded form
 * against word tables in English, German and Russian, and isSelectablePath builds on
 * isLightroomPath with further exclusions. The id and the command form are derived from the path
 * on demand. The JSON functions convert entries to and from the stored form, and saved drops the
 * stored paths that isLightroomPath refuses.
 */
#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Foundation/MenuTitleForm.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuMatching.hpp"
#include "Platform/Digest.hpp"
#include "Platform/UserDefaults.hpp"

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <set>

namespace kestrune {
namespace {

using Folded = std::set<std::string, std::less<>>;

// The tables hold words in the comparison form; each is passed through that form once more, so
// that a word written with a letter the form folds (the "й" of "войти", say) still matches.
Folded folded(std::initializer_list<std::string_view> words) {
    Folded set;
    for (auto word : words) set.insert(MenuTitleForm::comparison(word));
    return set;
}

// Like the tables below, this is built on first use and then shared; C++ makes the initialisation
// of such a local static thread-safe.
const Folded& nonCommandItems() {
    static const Folded items = folded({"nonedefined", "providefeedback", "feedbackgeben", "отправитьотзыв"});
    return items;
}

// Compared with the start of the last title, unlike the whole-word tables, so a name that follows
// "Sign Out" does not hide the match.
const Folded& accountPrefixes() {
    static const Folded items = folded({"signout", "signin", "abmelden", "anmelden", "выйтиизаккаунта",
                                        "выйтиизучетнойзаписи", "войти"});
    return items;
}

const Folded& systemMenuNames() {
    static const Folded items = folded({"apple", "apfel", "менюapple"});
    return items;
}

const Folded& editMenuNames() {
    static const Folded items = folded({"edit", "bearbeiten", "правка", "редактирование"});
    return items;
}

const Folded& windowMenuNames() {
    static const Folded items = folded({"window", "fenster", "окно"});
    return items;
}

// Tested against the second title of a path, so a word here rules out the item itself and
// everything in a submenu of that name.
const Folded& systemEditItems() {
    static const Folded items = folded({
        "autofill",      "automatischausfüllen", "automatischausfullen", "автозаполнение", "spelling",
        "spellingandgrammar", "rechtschreibungundgrammatik", "rechtschreibung", "правописание", "speech",
        "sprachausgabe", "речь", "substitutions", "ersetzungen", "замены", "startdictation", "diktatstarten",
        "начатьдиктовку", "emojiandsymbols", "emojisymbols", "emojisymbole", "emojisundsymbole", "эмодзиисимволы",
    });
    return items;
}

const Folded& systemWindowItems() {
    static const Folded items = folded({
        "moveresize", "moveandresize", "verschiebenundgroßeandern", "перемещениеиизменениеразмера",
        "fullscreentile", "removefromwindowset", "removewindowfromset",
    });
    return items;
}

const Folded& systemApplicationItems() {
    static const Folded items = folded({"services", "dienste", "службы"});
    return items;
}

// Submenus whose contents may differ from one moment to the next. They matter for offering a key,
// while paths through them can still be Lightroom paths.
const Folded& changingSubmenus() {
    static const Folded items = folded({"services", "dienste", "службы", "openrecent", "benutzteobjekte",
                                        "zuletztgeoffnet", "открытьнедавние"});
    return items;
}

// Used when offering keys and not when recognising commands, so these items stay in the saved list
// and can still be matched.
const Folded& windowItemsNotOffered() {
    static const Folded items = folded({"minimize", "minimieren", "свернуть", "zoom", "zoomen", "bringalltofront",
                                        "allevorn", "всенапереднийплан", "cyclethroughwindows"});
    return items;
}

const Folded& applicationItemsNotOffered() {
    static const Folded items = folded({"hideothers", "showall", "andereausblenden", "alleeinblenden",
                                        "скрытьостальные", "показатьвсе"});
    return items;
}

// Tested as a prefix, so a menu title with more text after the product name is recognised too.
constexpr std::string_view kApplicationMenuPrefix = "lightroomclassic";

bool isOneOf(const std::string& word, const Folded& table) { return table.count(word) > 0; }

// Keeps one form per title in the same order, so positions in the result are positions in the
// path.
std::vector<std::string> foldedParts(const std::vector<std::string>& path) {
    std::vector<std::string> folded;
    folded.reserve(path.size());
    for (const auto& part : path) folded.push_back(MenuTitleForm::comparison(part));
    return folded;
}

// Whether `text` contains ".lrcat" in any letter case (the user's locale).
bool containsCatalogName(const std::string& text) {
    icu::UnicodeString lowered = icu::UnicodeString::fromUTF8(text);
    lowered.toLower(icu::Locale::getDefault());
    return lowered.indexOf(icu::UnicodeString(".lrcat")) >= 0;
}

// The part without horizontal white space (spaces of every kind and tabs) at either end.
bool endsInColonAfterTrimming(const std::string& text) {
    icu::UnicodeString part = icu::UnicodeString::fromUTF8(text);
    int32_t end = part.length();
    while (end > 0) {
        // Reads a whole code point backwards, and the step below removes one or two UTF-16 units
        // to suit. A title of blanks alone runs down to zero and gives false; "Edit In: " gives
        // true.
        UChar32 c = part.char32At(end - 1);
        if (!u_isblank(c)) break;
        end -= U16_LENGTH(c);
    }
    return end > 0 && part.charAt(end - 1) == u':';
}

}  // namespace

std::string NativeKeyboardMenuEntry::normalized(std::string_view title) { return MenuTitleForm::id(title); }

std::string NativeKeyboardMenuEntry::idForPath(const std::vector<std::string>& path) {
    std::string joined;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The line feed keeps part boundaries apart: without it "ab", "c" and "a", "bc" would
        // share one id. A title cannot contain one itself, because its id form turns white space
        // into plain spaces. Any change to this joining changes the ids of all paths with several
        // parts.
        if (i > 0) joined.push_back('\n');
        joined += normalized(path[i]);
    }
    return "menu." + Digest::sha256Hex(joined);
}

std::string NativeKeyboardMenuEntry::id() const { return idForPath(path); }

KeyboardCommand NativeKeyboardMenuEntry::command() const {
    KeyboardCommand command;
    command.id = id();
    command.title = path.empty() ? std::string() : path.back();
    command.native = false;
    command.category = "Lightroom menu · " + (path.empty() ? std::string() : path.front());
    command.documentedShortcut = shortcut;
    // A set menu path marks the command as a menu item: assignedCommand then ignores its title,
    // and the conflict checks leave it alone.
    command.menuPath = path;
    return command;
}

// General refusals come first, on the whole path or its last title, and then the first title picks
// the rules for that menu. A menu without rules of its own is accepted, so an unfamiliar title is
// let through rather than dropped.
bool NativeKeyboardMenuEntry::isLightroomPath(const std::vector<std::string>& path) {
    // A path needs a menu and an item; the reads of the second title further down rely on this.
    if (path.size() < 2) return false;
    // This looks at the raw titles, submenus included, and keeps out those that show an e-mail
    // address.
    if (std::any_of(path.begin(), path.end(), [](const std::string& part) { return part.find('@') != std::string::npos; })) {
        return false;
    }
    auto parts = foldedParts(path);
    const std::string& first = parts.front();
    const std::string& second = parts[1];
    const std::string& last = parts.back();
    // A title can have text and still be empty in the comparison form, which leaves nothing to
    // match it by.
    if (last.empty()) return false;
    if (isOneOf(last, nonCommandItems())) return false;
    if (std::any_of(accountPrefixes().begin(), accountPrefixes().end(),
                    [&](const std::string& prefix) { return last.starts_with(prefix); })) {
        return false;
    }
    if (isOneOf(first, systemMenuNames())) return false;
    if (isOneOf(first, editMenuNames())) return !isOneOf(second, systemEditItems());
    if (isOneOf(first, windowMenuNames())) {
        if (isOneOf(second, systemWindowItems())) return false;
        // The raw last title is searched here, so a window listed as "Photos.lrcat - Library" is
        // refused whatever the position of the file name in it.
        return !containsCatalogName(path.back());
    }
    if (first.starts_with(kApplicationMenuPrefix)) return !isOneOf(second, systemApplicationItems());
    return true;
}

bool NativeKeyboardMenuEntry::isSelectablePath(const std::vector<std::string>& path) {
    // Besides ruling out foreign items, this guarantees at least two parts for the code below.
    if (!isLightroomPath(path)) return false;
    if (endsInColonAfterTrimming(path.back())) return false;
    auto parts = foldedParts(path);
    // The last title is left out: an item called "Services" is not refused by this loop, but
    // anything beneath a submenu of that name is.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (isOneOf(parts[i], changingSubmenus())) return false;
    }
    const std::string& first = parts.front();
    const std::string& second = parts[1];
    // The second title is the one compared, so an excluded word also excludes the items of a
    // submenu with that title.
    if (isOneOf(first, windowMenuNames())) return !isOneOf(second, windowItemsNotOffered());
    if (first.starts_with(kApplicationMenuPrefix)) return !isOneOf(second, applicationItemsNotOffered());
    return true;
}

std::vector<NativeKeyboardMenuEntry> NativeKeyboardMenuEntry::saved(const UserDefaults& defaults) {
    auto data = defaults.data(kSavedKey);
    if (!data) return {};
    std::vector<NativeKeyboardMenuEntry> entries;
    try {
        // Decoding is all or nothing: one malformed entry throws and the whole list reads as
        // empty. The constructor of the catalog relies on this not altering the stored data.
        entries = nlohmann::json::parse(data->begin(), data->end()).get<std::vector<NativeKeyboardMenuEntry>>();
    } catch (const nlohmann::json::exception&) {
        return {};
    }
    std::erase_if(entries, [](const NativeKeyboardMenuEntry& entry) { return !isLightroomPath(entry.path); });
    return entries;
}

void to_json(nlohmann::json& json, const NativeKeyboardMenuEntry& entry) {
    json = nlohmann::json{{"path", entry.path}, {"enabled", entry.enabled}};
    if (entry.shortcut) json["shortcut"] = *entry.shortcut;
}

// The parts are gathered in locals and assigned in the last statement, so an entry passed in stays
// unchanged when reading throws. The errors thrown here belong to the JSON library's exception
// family, which is what saved catches.
void from_json(const nlohmann::json& json, NativeKeyboardMenuEntry& entry) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a menu entry must be an object", &json);
    const auto& path = json.at("path");
    if (!path.is_array()) throw nlohmann::json::type_error::create(302, "path must be an array", &path);
    std::vector<std::string> parts;
    parts.reserve(path.size());
    for (const auto& part : path) {
        if (!part.is_string()) throw nlohmann::json::type_error::create(302, "a path part must be a string", &part);
        parts.push_back(part.get<std::string>());
    }
    const auto& enabled = json.at("enabled");
    if (!enabled.is_boolean()) throw nlohmann::json::type_error::create(302, "enabled must be a Boolean", &enabled);
    std::optional<RecordedShortcut> shortcut;
    // The null test is needed because find also returns a key whose value is null, and converting
    // that would not give an absent shortcut.
    if (auto found = json.find("shortcut"); found != json.end() && !found->is_null()) {
        shortcut = found->get<RecordedShortcut>();
    }
    entry = NativeKeyboardMenuEntry{std::move(parts), std::move(shortcut), enabled.get<bool>()};
}

}  // namespace kestrune
