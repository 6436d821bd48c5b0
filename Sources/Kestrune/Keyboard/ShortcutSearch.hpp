#pragma once

#include "Kestrune/Foundation/RecordedShortcut.hpp"
#include "Platform/Uuid.hpp"

#include <cstdint>
#include <functional>
#include <type_traits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kestrune {

struct KeyboardRemap;

// The shortcut editor's search: entries for every command, remap, hold key and modifier role, the
// searchable form of key combinations, the query parser that reads chords typed in any common
// notation (Cyrillic letters included), and the ranking of entries against a query. Pure functions
// over read-only tables; texts are compared folded without case and diacritics, the same for every
// user, and titles ordered in the user's locale.
struct ShortcutSearch {
    enum class Modifier { control, option, shift, command };
    static std::string_view toString(Modifier modifier);

    // A set of modifiers.
    class Modifiers {
    public:
        Modifiers() = default;
        Modifiers(std::initializer_list<Modifier> modifiers) {
            for (auto modifier : modifiers) insert(modifier);
        }
        void insert(Modifier modifier) { bits_ |= bit(modifier); }
        bool contains(Modifier modifier) const { return (bits_ & bit(modifier)) != 0; }
        bool empty() const { return bits_ == 0; }
        // Every member of this set is in `other`, which holds more.
        bool isStrictSubsetOf(const Modifiers& other) const { return (bits_ & other.bits_) == bits_ && bits_ != other.bits_; }
        bool operator==(const Modifiers&) const = default;

    private:
        static std::uint8_t bit(Modifier modifier) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(modifier)); }
        std::uint8_t bits_ = 0;
    };

    // A key combination in searchable form: its modifiers without order and its canonical key name
    // (none in a chord read from a query that names modifiers only).
    struct Chord {
        Modifiers modifiers;
        std::optional<std::string> key;
        bool operator==(const Chord&) const = default;
    };

    // What an entry stands for.
    struct Kind {
        struct Command {
            std::string id;  // the command's id
            bool operator==(const Command&) const = default;
        };
        struct Remap {
            Uuid id;
            bool operator==(const Remap&) const = default;
        };
        struct Tool {
            std::string id;  // a hold key's id
            bool operator==(const Tool&) const = default;
        };
        struct Fixed {
            std::string role;  // "autoSync", "relative", "parameterSync" or "fullSync"
            bool operator==(const Fixed&) const = default;
        };
        std::variant<Command, Remap, Tool, Fixed> value;

        static Kind command(std::string id) { return Kind{Command{std::move(id)}}; }
        static Kind remap(Uuid id) { return Kind{Remap{id}}; }
        static Kind tool(std::string id) { return Kind{Tool{std::move(id)}}; }
        static Kind fixed(std::string role) { return Kind{Fixed{std::move(role)}}; }
        bool operator==(const Kind&) const = default;
    };

    // One searchable row.
    struct Entry {
        Kind kind;
        std::string id;  // "command:", "remap:", "tool:" or "fixed:" and the payload
        std::string title;
        bool assigned = false;
        std::string titleFolded;
        std::vector<std::string> titleWords;
        std::vector<std::string> aliasWords;    // other names of the item
        std::vector<std::string> contextWords;  // where the item lives
        std::vector<Chord> chords;
        std::vector<std::string> keyText;  // folded texts that describe a key but are no chord

        // A command: `title` as the editor shows it, its catalog title, the editor's category name
        // and its menu path, the user's key and the standard key as the editor shows it.
        static Entry command(const std::string& id, const std::string& title, bool assigned,
                             const std::string& catalogTitle, const std::string& category,
                             const std::vector<std::string>& menuPath, const std::optional<RecordedShortcut>& userKey,
                             const std::optional<RecordedShortcut>& standardKey);
        // A remap: "Remap <source> → <target>" in English labels, its note, its two keys.
        static Entry remap(const KeyboardRemap& remap);
        // A hold key by its id and English title: its key code without modifiers, with its label.
        static Entry hold(const std::string& id, const std::string& title, std::uint16_t keyCode, const std::string& label);
        // A modifier role by its name ("autoSync"…), English title and description, and modifier word.
        static Entry role(const std::string& role, const std::string& title, const std::string& description,
                          std::string_view modifierWord);

    private:
        // An entry with its kind, id and title, the title folded and split into words.
        static Entry titled(Kind kind, std::string id, const std::string& title, bool assigned);
    };

    // One reading of a query as a chord; `penalty` (0, or 12 for a key read from a Cyrillic letter by
    // its place on the keyboard) is taken off the score of a match.
    struct Variant {
        Chord chord;
        int penalty = 0;
        bool operator==(const Variant&) const = default;
    };

    struct KeyCandidate {
        std::string key;
        int penalty = 0;
        bool operator==(const KeyCandidate&) const = default;
    };

    // One entry found.
    struct Hit {
        enum class Via { key, name };
        std::string id;
        Kind kind;
        int score = 0;  // 1 to 100
        Via via = Via::name;
        bool assigned = false;
        std::string title;
        bool operator==(const Hit&) const = default;
    };

    struct Results {
        std::vector<Hit> bestHits;  // empty, or up to three
        std::vector<Hit> keyHits;
        std::vector<Hit> nameHits;
        bool operator==(const Results&) const = default;
    };

    // --- Keys and chords ---

    // The text folded, split into words at every character that is neither a letter nor a number.
    static std::vector<std::string> words(std::string_view text);
    // The text folded without case and diacritics, as every comparison here reads it.
    static std::string fold(std::string_view text);
    // The searchable form of a recorded key; its key is always present.
    static Chord chord(const RecordedShortcut& shortcut);
    // The query read as zero or more chords.
    static std::vector<Variant> parseChordVariants(std::string_view query);
    // The canonical name of a key word, glyph or name, or none.
    static std::optional<std::string> canonicalKey(std::string_view text);
    // The keys one query token may mean.
    static std::vector<KeyCandidate> keyCandidates(std::string_view token);

    // The four tables: folded modifier word or glyph; folded key word or glyph to canonical key;
    // Cyrillic letter to the US key in its place; Cyrillic letter to the Latin letters it sounds like.
    static const std::map<std::string, Modifier, std::less<>>& modifierWords();
    static const std::map<std::string, std::string, std::less<>>& keyAliases();
    static const std::map<std::string, std::string, std::less<>>& cyrillicByPosition();
    static const std::map<std::string, std::vector<std::string>, std::less<>>& cyrillicBySound();

    // --- Ranking ---

    // The entries that match the query, by key chord or by name, ordered, with the best-match group.
    static Results search(std::string_view query, const std::vector<Entry>& entries);

    // Whether the characters of `needle` occur in `haystack` in order.
    static bool subsequence(std::string_view needle, std::string_view haystack);
    // How well one folded query word matches the best of `words`: 0 to 1.
    static double best(std::string_view word, const std::vector<std::string>& words);
    // An entry's score by its texts for the folded query and its words, or none.
    static std::optional<int> nameScore(const std::vector<std::string>& queryWords, std::string_view foldedQuery,
                                        const Entry& entry);
    // An entry's score by its chords for the query's variants, or none.
    static std::optional<int> keyScore(const std::vector<Variant>& variants, const Entry& entry);
    // Whether `a` goes before `b`: higher score, then assigned, then title in the user's order.
    static bool ordered(const Hit& a, const Hit& b);
};

}  // namespace kestrune

// Combines the case and then the payload.
template <>
struct std::hash<kestrune::ShortcutSearch::Kind> {
    std::size_t operator()(const kestrune::ShortcutSearch::Kind& kind) const noexcept {
        using Kind = kestrune::ShortcutSearch::Kind;
        std::size_t payload = std::visit(
            [](const auto& value) -> std::size_t {
                using Case = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Case, Kind::Remap>) {
                    return std::hash<kestrune::Uuid>{}(value.id);
                } else if constexpr (std::is_same_v<Case, Kind::Fixed>) {
                    return std::hash<std::string>{}(value.role);
                } else {
                    return std::hash<std::string>{}(value.id);
                }
            },
            kind.value);
        return (kind.value.index() * 0x9E3779B97F4A7C15ULL) ^ (payload + 0x9E3779B97F4A7C15ULL + (payload << 6));
    }
};
