// The search's vocabulary: folding and words, canonical key names, the Cyrillic key readings, the
// query parser and the entries the editor indexes.
#include "Kestrune/Keyboard/ShortcutSearch.hpp"

#include "Kestrune/Keyboard/KeyboardRemap.hpp"
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"
#include "Kestrune/Foundation/ModifierRole.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <array>

namespace kestrune {
namespace {

const TextServices& textServices() { return Platform::current().text; }

// Compares a whole character, not a byte: each of these glyphs takes three bytes in UTF-8, so
// callers split the text with characters() first.
bool isModifierGlyph(std::string_view character) {
    return character == "⌘" || character == "⌃" || character == "⌥" || character == "⇧";
}

// Looks the word up exactly as given. The table holds lower-case words, so a caller with typed
// text has to fold it first.
std::optional<ShortcutSearch::Modifier> modifierFor(std::string_view word) {
    const auto& table = ShortcutSearch::modifierWords();
    if (auto found = table.find(word); found != table.end()) return found->second;
    return std::nullopt;
}

// The first code point of well-formed UTF-8 text; none for empty or ill-formed text.
std::optional<char32_t> firstCodePoint(std::string_view text) {
    if (text.empty()) return std::nullopt;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    // The high bits of the lead byte give the sequence length: 110 means 2, 1110 means 3, 11110
    // means 4. A continuation byte or other invalid lead gives 0 and is rejected below, as is text
    // cut short.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || text.size() < length) return std::nullopt;
    if (length == 1) return lead;
    // Keeps only the payload bits of the lead byte: the mask is 0x1F for length 2, 0x0F for 3 and
    // 0x07 for 4. For "я" (D1 8F) this gives 0x11, and the loop then makes (0x11 << 6) | 0x0F =
    // 0x44F.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    return value;
}

// The text split into its characters.
std::vector<std::string_view> characters(std::string_view value) {
    // Neighbouring offsets bound one character, so fewer than two offsets give no pieces. The
    // pieces are views into the argument, whose text must outlive them.
    auto bounds = textServices().characterBoundaries(value);
    std::vector<std::string_view> pieces;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) pieces.push_back(value.substr(bounds[i], bounds[i + 1] - bounds[i]));
    return pieces;
}

std::string joinedPieces(const std::vector<std::string_view>& pieces, std::size_t from, std::size_t to) {
    std::string result;
    for (std::size_t i = from; i < to; ++i) result.append(pieces[i]);
    return result;
}

// Replaces every occurrence of the ASCII text `from`, in any letter case, by `to`.
std::string replacingIgnoringCase(const std::string& value, std::string_view from, std::string_view to) {
    std::string result;
    std::size_t i = 0;
    while (i < value.size()) {
        // The length test has to come first, as it keeps std::equal from reading past the end of
        // the value.
        bool match = i + from.size() <= value.size() &&
                     std::equal(from.begin(), from.end(), value.begin() + static_cast<std::ptrdiff_t>(i),
                                [](char a, char b) { return Unicode::asciiLower(a) == Unicode::asciiLower(b); });
        if (match) {
            result.append(to);
            i += from.size();
        } else {
            // Copying single bytes keeps multi-byte characters whole, because an ASCII search text
            // cannot match in the middle of one.
            result.push_back(value[i]);
            ++i;
        }
    }
    return result;
}

// Whether the text is "f" and a decimal number from 1 to 20 ("f05" included).
bool isFunctionKey(std::string_view folded) {
    if (folded.size() < 2 || folded.front() != 'f') return false;
    int value = 0;
    for (char c : folded.substr(1)) {
        if (c < '0' || c > '9') return false;
        // The cap keeps a long run of digits from overflowing int. Once at 1000 the value can only
        // stay there or at least far above 20, so the range test still rejects it.
        value = std::min(value * 10 + (c - '0'), 1000);
    }
    return value >= 1 && value <= 20;
}

// Moves the strings out of the temporary list, and adds to what `into` already holds, so one list
// can collect words from several texts.
void appendWords(std::vector<std::string>& into, std::string_view value) {
    auto pieces = ShortcutSearch::words(value);
    into.insert(into.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
}

}  // namespace

std::string_view ShortcutSearch::toString(Modifier modifier) {
    switch (modifier) {
        case Modifier::control:
            return "control";
        case Modifier::option:
            return "option";
        case Modifier::shift:
            return "shift";
        case Modifier::command:
            return "command";
    }
    // Reached only by a value outside the enumerators; it gives every path a return value.
    return "control";
}

// The transparent comparator std::less<> allows lookups by string_view without building a string.
// The table is built on first use and not changed afterwards, so the returned reference stays
// valid.
const std::map<std::string, ShortcutSearch::Modifier, std::less<>>& ShortcutSearch::modifierWords() {
    static const std::map<std::string, Modifier, std::less<>> table{
        {"cmd", Modifier::command},  {"command", Modifier::command}, {"⌘", Modifier::command},
        {"ctrl", Modifier::control}, {"control", Modifier::control}, {"ctl", Modifier::control},
        {"⌃", Modifier::control},    {"opt", Modifier::option},      {"option", Modifier::option},
        {"alt", Modifier::option},   {"⌥", Modifier::option},        {"shift", Modifier::shift},
        {"⇧", Modifier::shift},
    };
    return table;
}

// Several spellings lead to one name, so recorded and typed keys compare equal. The word "enter"
// means "return", while the glyph "⌅" alone gives "enter". Words such as "plus" and "comma" let a
// query name keys that the parser otherwise reads as separators.
const std::map<std::string, std::string, std::less<>>& ShortcutSearch::keyAliases() {
    static const std::map<std::string, std::string, std::less<>> table{
        {"↩", "return"},        {"return", "return"},   {"enter", "return"},     {"⏎", "return"},
        {"⌅", "enter"},         {"⇥", "tab"},           {"tab", "tab"},          {"space", "space"},
        {"spacebar", "space"},  {"⌫", "delete"},        {"backspace", "delete"}, {"delete", "delete"},
        {"del", "delete"},      {"⌦", "forwarddelete"}, {"forwarddelete", "forwarddelete"},
        {"esc", "esc"},         {"escape", "esc"},      {"←", "left"},           {"left", "left"},
        {"→", "right"},         {"right", "right"},     {"↑", "up"},             {"up", "up"},
        {"↓", "down"},          {"down", "down"},       {"home", "home"},        {"end", "end"},
        {"pageup", "pageup"},   {"pgup", "pageup"},     {"page up", "pageup"},   {"pagedown", "pagedown"},
        {"pgdn", "pagedown"},   {"page down", "pagedown"},
        {"plus", "+"},          {"minus", "-"},         {"dash", "-"},           {"comma", ","},
        {"period", "."},        {"dot", "."},           {"slash", "/"},          {"backslash", "\\"},
        {"equals", "="},        {"tilde", "~"},         {"grave", "`"},          {"backtick", "`"},
        {"quote", "'"},         {"semicolon", ";"},     {"bracket", "["},
    };
    return table;
}

// Built once by pairing two space-separated lists by index, so "й", first in its row, maps to "q".
// Both lists of a row must keep the same order and count: a missing item would shift all later
// pairs, and the loop drops whatever has no partner.
const std::map<std::string, std::string, std::less<>>& ShortcutSearch::cyrillicByPosition() {
    static const std::map<std::string, std::string, std::less<>> table = [] {
        constexpr std::array<std::pair<const char*, const char*>, 4> rows{{
            {"й ц у к е н г ш щ з х ъ", "q w e r t y u i o p [ ]"},
            {"ф ы в а п р о л д ж э", "a s d f g h j k l ; '"},
            {"я ч с м и т ь б ю", "z x c v b n m , ."},
            {"ё", "`"},
        }};
        std::map<std::string, std::string, std::less<>> built;
        for (const auto& [letters, keys] : rows) {
            auto letterList = Unicode::split(letters, ' ');
            auto keyList = Unicode::split(keys, ' ');
            for (std::size_t i = 0; i < letterList.size() && i < keyList.size(); ++i) built.emplace(letterList[i], keyList[i]);
        }
        return built;
    }();
    return table;
}

// The order of the Latin letters is the order in which keyCandidates() offers them, so "в" gives
// "v" before "w". Letters left out, such as "ш" or "я", are read by keyboard position only.
const std::map<std::string, std::vector<std::string>, std::less<>>& ShortcutSearch::cyrillicBySound() {
    static const std::map<std::string, std::vector<std::string>, std::less<>> table{
        {"а", {"a"}}, {"б", {"b"}}, {"в", {"v", "w"}}, {"г", {"g"}}, {"д", {"d"}},      {"е", {"e"}}, {"ё", {"e"}},
        {"ж", {"j"}}, {"з", {"z"}}, {"и", {"i"}},      {"й", {"i"}}, {"к", {"k"}},      {"л", {"l"}}, {"м", {"m"}},
        {"н", {"n"}}, {"о", {"o"}}, {"п", {"p"}},      {"р", {"r"}}, {"с", {"s"}},      {"т", {"t"}}, {"у", {"u"}},
        {"ф", {"f"}}, {"х", {"h", "x"}}, {"ц", {"c"}}, {"ы", {"y"}}, {"э", {"e"}},
    };
    return table;
}

std::string ShortcutSearch::fold(std::string_view value) { return textServices().searchFold(value); }

// Folds before splitting, so the words can be compared directly with other folded text.
std::vector<std::string> ShortcutSearch::words(std::string_view value) { return textServices().words(fold(value)); }

// Aliases are tried first, so a glyph like "⌫" becomes "delete" and not a key named by itself.
// After that a single character names itself and a function key keeps its folded name; other text
// is no key.
std::optional<std::string> ShortcutSearch::canonicalKey(std::string_view value) {
    std::string folded = fold(value);
    const auto& aliases = keyAliases();
    if (auto found = aliases.find(folded); found != aliases.end()) return found->second;
    if (textServices().characterCount(folded) == 1) return folded;
    if (isFunctionKey(folded)) return folded;
    return std::nullopt;
}

ShortcutSearch::Chord ShortcutSearch::chord(const RecordedShortcut& shortcut) {
    Chord chord;
    // Each flag is tested by itself, so the chord does not depend on the order in which modifiers
    // were pressed, and other bits of the mask are ignored.
    if (shortcut.modifiers & RecordedShortcut::kControl) chord.modifiers.insert(Modifier::control);
    if (shortcut.modifiers & RecordedShortcut::kOption) chord.modifiers.insert(Modifier::option);
    if (shortcut.modifiers & RecordedShortcut::kShift) chord.modifiers.insert(Modifier::shift);
    if (shortcut.modifiers & RecordedShortcut::kCommand) chord.modifiers.insert(Modifier::command);
    std::string name = RecordedShortcut::displayName(shortcut.keyCode, shortcut.keyName);
    // A key whose name is not in canonical form is kept under its folded display name, so a
    // recorded key still has something to compare.
    chord.key = canonicalKey(name).value_or(fold(name));
    return chord;
}

// A Cyrillic letter may be meant by its sound or by its place on the keyboard, so both readings
// are returned, sound first. "с" gives "s" with penalty 0 and "c" with penalty 12. Other tokens
// have one reading or none.
std::vector<ShortcutSearch::KeyCandidate> ShortcutSearch::keyCandidates(std::string_view token) {
    if (textServices().characterCount(token) == 1) {
        // Lower case and canonical form are used here in place of fold(), which drops diacritics
        // and could merge "й" with "и" or "ё" with "е", although they sit on different keys.
        std::string letter = textServices().canonical(textServices().lowercased(token));
        auto first = firstCodePoint(letter);
        // This range is the Unicode Cyrillic block. A letter of the block found in neither table
        // returns an empty list and does not fall through to canonicalKey().
        if (first && *first >= 0x0400 && *first <= 0x04FF) {
            std::vector<KeyCandidate> candidates;
            if (auto sounds = cyrillicBySound().find(letter); sounds != cyrillicBySound().end()) {
                for (const auto& key : sounds->second) candidates.push_back({key, 0});
            }
            if (auto place = cyrillicByPosition().find(letter); place != cyrillicByPosition().end()) {
                // A key already offered by sound is not repeated with a penalty, so no key is
                // listed twice.
                bool listed = std::any_of(candidates.begin(), candidates.end(),
                                          [&](const KeyCandidate& candidate) { return candidate.key == place->second; });
                if (!listed) candidates.push_back({place->second, 12});
            }
            return candidates;
        }
    }
    if (auto key = canonicalKey(token)) return {{*key, 0}};
    return {};
}

// Splits the query in stages: at spaces, plus signs and commas, then at dashes, then after leading
// modifier glyphs. The tokens may come in any order but may name one key at most. An empty result
// means the query is not a chord, as with a second key or an unknown word.
std::vector<ShortcutSearch::Variant> ShortcutSearch::parseChordVariants(std::string_view query) {
    std::string typed = Unicode::trimmed(query);
    if (typed.empty()) return {};
    // Two-word key names must be joined before the split, which would otherwise cut them at the
    // space and see two tokens.
    typed = replacingIgnoringCase(typed, "page up", "pageup");
    typed = replacingIgnoringCase(typed, "page down", "pagedown");
    typed = replacingIgnoringCase(typed, "forward delete", "forwarddelete");

    auto all = characters(typed);
    // A single character is handled before any splitting, so "+", "," and "-" typed alone are read
    // as keys and not as separators.
    if (all.size() == 1) {
        if (isModifierGlyph(all.front())) return {Variant{Chord{{*modifierFor(all.front())}, std::nullopt}, 0}};
        std::vector<Variant> variants;
        for (auto& candidate : keyCandidates(typed)) variants.push_back(Variant{Chord{{}, std::move(candidate.key)}, candidate.penalty});
        return variants;
    }

    // A final comma after a separator or a modifier glyph is the comma key.
    bool trailingComma = false;
    // In "cmd+," the comma follows a separator, so it is removed here and added back as the last
    // token. In "cmd," it follows a letter and only separates.
    if (all.size() >= 2 && all.back() == ",") {
        std::string_view before = all[all.size() - 2];
        if (before == " " || before == "+" || isModifierGlyph(before)) {
            trailingComma = true;
            all.pop_back();
        }
    }

    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Runs one step past the last character so that the final piece is closed as well. Pieces of
    // no length are skipped, so "cmd + k" gives just "cmd" and "k".
    for (std::size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != " " && all[i] != "+" && all[i] != ",") continue;
        if (i > start) pieces.push_back(joinedPieces(all, start, i));
        start = i + 1;
    }

    std::vector<std::string> parts;
    for (const auto& piece : pieces) {
        auto pieceCharacters = characters(piece);
        bool hasDash = std::find(pieceCharacters.begin(), pieceCharacters.end(), "-") != pieceCharacters.end();
        // A piece that is only "-" is the minus key, and a piece without a dash needs no further
        // split.
        if (pieceCharacters.size() < 2 || !hasDash) {
            parts.push_back(piece);
            continue;
        }
        std::vector<std::string> split;
        std::size_t from = 0;
        // Unlike the split above, this one keeps empty parts, because they reveal a dash at the
        // start, at the end or next to another dash.
        for (std::size_t i = 0; i <= pieceCharacters.size(); ++i) {
            if (i < pieceCharacters.size() && pieceCharacters[i] != "-") continue;
            split.push_back(joinedPieces(pieceCharacters, from, i));
            from = i + 1;
        }
        bool anyEmpty = std::any_of(split.begin(), split.end(), [](const std::string& part) { return part.empty(); });
        // Such a dash may be the key itself, so the piece stays whole. "⌘-" is kept here, and the
        // glyph step below turns it into "⌘" and "-", while "cmd-k" is split into "cmd" and "k".
        if (anyEmpty) {
            parts.push_back(piece);
        } else {
            parts.insert(parts.end(), split.begin(), split.end());
        }
    }

    std::vector<std::string> tokens;
    for (const auto& part : parts) {
        // Glyphs are written without separators, so they are taken off the front one by one: "⇧⌘k"
        // becomes "⇧", "⌘" and "k". What remains is kept as one token.
        auto partCharacters = characters(part);
        std::size_t i = 0;
        while (i < partCharacters.size() && isModifierGlyph(partCharacters[i])) tokens.emplace_back(partCharacters[i++]);
        if (i < partCharacters.size()) tokens.push_back(joinedPieces(partCharacters, i, partCharacters.size()));
    }
    // Added after the splitting stages, which would have dropped the comma as a separator.
    if (trailingComma) tokens.emplace_back(",");
    if (tokens.empty()) return {};

    Modifiers modifiers;
    std::optional<std::vector<KeyCandidate>> key;
    for (const auto& token : tokens) {
        auto modifier = modifierFor(fold(token));
        // The second lookup uses the token as typed, for a glyph that folding might have changed.
        // A modifier named twice has no further effect, as the set holds it once.
        if (!modifier) modifier = modifierFor(token);
        if (modifier) {
            modifiers.insert(*modifier);
            continue;
        }
        // A chord has one key, so a second one rejects the whole query: "a b" yields no variants.
        if (key) return {};
        auto candidates = keyCandidates(token);
        if (candidates.empty()) return {};
        key = std::move(candidates);
    }

    std::vector<Variant> variants;
    // Each reading of the key becomes its own variant with the same modifiers. "cmd с" with a
    // Cyrillic letter gives command and "s" at penalty 0, then command and "c" at penalty 12.
    if (key) {
        for (auto& candidate : *key) variants.push_back(Variant{Chord{modifiers, std::move(candidate.key)}, candidate.penalty});
    } else if (!modifiers.empty()) {
        // With no key named, the chord is left without one, so "cmd shift" stands for the two
        // modifiers alone.
        variants.push_back(Variant{Chord{modifiers, std::nullopt}, 0});
    }
    return variants;
}

// The catalog title goes into the alias words, so a command shown under another title can still be
// found by it. Category and menu path are merged into one list of context words. Both keys are
// optional, and the user's key precedes the standard one.
ShortcutSearch::Entry ShortcutSearch::Entry::command(const std::string& id, const std::string& title, bool assigned,
                                                     const std::string& catalogTitle, const std::string& category,
                                                     const std::vector<std::string>& menuPath,
                                                     const std::optional<RecordedShortcut>& userKey,
                                                     const std::optional<RecordedShortcut>& standardKey) {
    Entry entry = titled(Kind::command(id), "command:" + id, title, assigned);
    entry.aliasWords = words(catalogTitle);
    appendWords(entry.contextWords, category);
    for (const auto& part : menuPath) appendWords(entry.contextWords, part);
    if (userKey) entry.chords.push_back(chord(*userKey));
    if (standardKey) entry.chords.push_back(chord(*standardKey));
    return entry;
}

// Stores source and target as separate chords, so the remap can be found by either key. A remap
// counts as assigned without a check, and a missing note leaves the alias words empty.
ShortcutSearch::Entry ShortcutSearch::Entry::remap(const KeyboardRemap& remap) {
    Entry entry = titled(Kind::remap(remap.id), "remap:" + remap.id.string(),
                         "Remap " + englishLabel(remap.source) + " → " + englishLabel(remap.target), true);
    if (remap.note) entry.aliasWords = words(*remap.note);
    entry.chords = {chord(remap.source), chord(remap.target)};
    return entry;
}

ShortcutSearch::Entry ShortcutSearch::Entry::hold(const std::string& id, const std::string& title, std::uint16_t keyCode,
                                                  const std::string& label) {
    Entry entry = titled(Kind::tool(id), "tool:" + id, title, true);
    // The zero means no modifiers, so the chord consists of the hold key alone, named from its
    // code and label.
    entry.chords = {chord(RecordedShortcut{keyCode, 0, label})};
    return entry;
}

ShortcutSearch::Entry ShortcutSearch::Entry::role(const std::string& role, const std::string& title,
                                                  const std::string& description, std::string_view modifierWord) {
    Entry entry = titled(Kind::fixed(role), "fixed:" + role, title, true);
    entry.contextWords = words(description);
    // A role has a modifier symbol but no recorded key, so the symbol is stored as folded text and
    // the chord list stays empty.
    entry.keyText = {fold(modifierRoleSymbol(modifierWord))};
    return entry;
}

// The common start of all four entry makers, which then add their own words and chords. The id
// prefixes they pass equal those of ShortcutListItem::id(), so an entry and its row in the list
// share an id; change both together.
ShortcutSearch::Entry ShortcutSearch::Entry::titled(Kind kind, std::string id, const std::string& title, bool assigned) {
    Entry entry;
    entry.kind = std::move(kind);
    entry.id = std::move(id);
    entry.title = title;
    entry.assigned = assigned;
    entry.titleFolded = fold(title);
    // Splits the title that is already folded, since words() would fold it a second time.
    entry.titleWords = textServices().words(entry.titleFolded);
    return entry;
}

}  // namespace kestrune
