#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// Texts ordered as the user's file browser orders names: without regard to case (case decides only
// between texts that are otherwise equal), runs of digits by their value, by the rules of the
// user's locale. Bound to the locale that was current when it was made. Any thread.
class TextOrder {
public:
    virtual ~TextOrder() = default;
    // Negative when `a` goes first, positive when `b` does, zero only for texts that do not differ.
    virtual int compare(std::string_view a, std::string_view b) const = 0;
    bool before(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }
};

// A compiled regular expression (ICU syntax, as the platform's own). Texts and positions are UTF-8
// bytes. Any thread.
class RegularExpression {
public:
    // Byte range [first, second) of a group; none for a group that took no part in the match.
    using Range = std::optional<std::pair<std::size_t, std::size_t>>;
    struct Match {
        std::vector<Range> groups;  // the whole match first, then each capture group in order
    };

    virtual ~RegularExpression() = default;
    virtual std::size_t captureGroupCount() const = 0;
    // The first match anywhere in the text, or none.
    virtual std::optional<Match> firstMatch(std::string_view text) const = 0;
    // Every non-overlapping match, in order.
    virtual std::vector<Match> matches(std::string_view text) const = 0;
    // The text with every match replaced by `replacement`, in which "$1" names a group and "\" escapes.
    virtual std::string replacingMatches(std::string_view text, std::string_view replacement) const = 0;
};

// The platform's text services. UTF-8 in and out; ill-formed input is read with U+FFFD in place of
// the bytes that do not decode. "Character" means one user-perceived character (an extended
// grapheme cluster). Any thread.
class TextServices {
public:
    virtual ~TextServices() = default;

    // --- Search forms, the same for every user ---

    // The text without regard to case or diacritics, as under the locale "en_US_POSIX" (never the
    // user's): "É" reads "e", "й" reads "и", "ё" reads "е", "ß" reads "ss". Every other character is
    // kept; the result is in canonical composed form (NFC).
    virtual std::string searchFold(std::string_view text) const = 0;
    // The pieces between characters that are neither letters nor numbers (judged by the first code
    // point of each character), in order, repeats kept, no empty piece. Nothing is folded.
    virtual std::vector<std::string> words(std::string_view text) const = 0;

    // The text in lower case by Unicode's full mappings, the same for every user ("Л" reads "л").
    virtual std::string lowercased(std::string_view text) const = 0;
    // The text in upper case by Unicode's full mappings, the same for every user ("ß" reads "SS").
    virtual std::string uppercased(std::string_view text) const = 0;

    // --- User-perceived characters ---

    virtual std::size_t characterCount(std::string_view text) const = 0;
    // The byte offset where each character begins, followed by the text's size.
    virtual std::vector<std::size_t> characterBoundaries(std::string_view text) const = 0;
    // The text's first `count` characters (all of it when it holds fewer).
    virtual std::string prefix(std::string_view text, std::size_t count) const = 0;

    // --- Equivalence ---

    // The canonical composed form (NFC).
    virtual std::string canonical(std::string_view text) const = 0;
    // Whether the two texts are canonically equivalent (equal in NFC).
    virtual bool canonicallyEquivalent(std::string_view a, std::string_view b) const = 0;
    // Whether the two texts are equal without regard to letter case (full case folding, the same
    // for every user) and canonically equivalent.
    virtual bool equalIgnoringCase(std::string_view a, std::string_view b) const = 0;

    // --- Order, in the user's locale ---

    // The order of the user's current locale (SystemSettings::localeIdentifier).
    virtual std::shared_ptr<const TextOrder> localizedStandardOrder() const = 0;
    int localizedStandardCompare(std::string_view a, std::string_view b) const {
        return localizedStandardOrder()->compare(a, b);
    }

    // --- Numbers, in the user's locale ---

    // A finite number written with the grouping and decimal separators of the user's current locale
    // (SystemSettings::localeIdentifier), with `minimumFractionDigits` to `maximumFractionDigits`
    // digits after the separator (rounded half to even).
    virtual std::string localizedDecimal(double value, int minimumFractionDigits, int maximumFractionDigits) const = 0;

    // --- Regular expressions ---

    // The compiled pattern, or null when the pattern is not valid.
    virtual std::unique_ptr<RegularExpression> regularExpression(std::string_view pattern,
                                                                 bool caseInsensitive = false) const = 0;
};

}  // namespace kestrune
