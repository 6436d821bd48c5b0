// The search's ranking: key scores against the query's chords, name scores against its words, the
// order of hits and the best-match group.
#include "Kestrune/Keyboard/ShortcutSearch.hpp"

#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <unordered_set>

namespace kestrune {
namespace {

// Scores are worked out in ten-thousandths, so that halves round as written (59.5 is 60, not the
// 59.49999 of binary fractions).
constexpr std::int64_t kUnit = 10000;
constexpr std::int64_t kEqual = 10000;     // 1.0
constexpr std::int64_t kPrefix = 8500;     // 0.85
constexpr std::int64_t kContains = 5500;   // 0.55
constexpr std::int64_t kInOrder = 3000;    // 0.3
// A flat worth for a query word found anywhere in an entry's key text, however close the match is.
constexpr std::int64_t kKeyText = 4000;    // 0.4

const TextServices& services() { return Platform::current().text; }

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A folded text with its character boundaries, worked out only when a comparison needs them
// (never for ASCII, where each byte is a character).
class Characters {
public:
    // Keeps a view and no copy, so the text passed in must outlive this object.
    explicit Characters(std::string_view text) : text_(text), ascii_(isAscii(text)) {}

    std::string_view text() const { return text_; }
    // The boundary list is read as holding both ends, so n characters come with n + 1 offsets.
    std::size_t count() const { return ascii_ ? text_.size() : bounds().size() - 1; }
    // Offsets at or past the end count as boundaries, which lets a prefix as long as the whole
    // text pass. Other offsets are looked up by binary search, so the boundaries must be
    // ascending.
    bool isBoundary(std::size_t offset) const {
        if (ascii_ || offset == 0 || offset >= text_.size()) return true;
        const auto& all = bounds();
        return std::binary_search(all.begin(), all.end(), offset);
    }
    std::string_view character(std::size_t index) const {
        if (ascii_) return text_.substr(index, 1);
        const auto& all = bounds();
        return text_.substr(all[index], all[index + 1] - all[index]);
    }

private:
    const std::vector<std::size_t>& bounds() const {
        if (!bounds_) bounds_ = services().characterBoundaries(text_);
        return *bounds_;
    }
    std::string_view text_;
    bool ascii_;
    mutable std::optional<std::vector<std::size_t>> bounds_;
};

// Equal bytes are not enough: if the first character spans bytes 0 to 2 and the prefix stops after
// byte 0, the match is refused.
bool hasPrefix(const Characters& text, std::string_view prefix) {
    return text.text().substr(0, prefix.size()) == prefix && text.isBoundary(prefix.size());
}

bool containsPart(const Characters& text, std::string_view part) {
    if (part.empty()) return true;
    // The search resumes one byte further on, so that overlapping occurrences are tried too: the
    // first one may cut a character while a later one does not.
    for (std::size_t at = text.text().find(part); at != std::string_view::npos; at = text.text().find(part, at + 1)) {
        if (text.isBoundary(at) && text.isBoundary(at + part.size())) return true;
    }
    return false;
}

// Takes the earliest match for each character, which leaves the most text for the rest. "cpy" is
// found in "copy" at 0, 2 and 3; "cyp" fails, because nothing follows the y.
bool inOrder(const Characters& needle, const Characters& haystack) {
    std::size_t next = 0;
    std::size_t haystackCount = haystack.count();
    for (std::size_t i = 0; i < needle.count(); ++i) {
        std::string_view wanted = needle.character(i);
        while (next < haystackCount && haystack.character(next) != wanted) ++next;
        if (next == haystackCount) return false;
        ++next;
    }
    return true;
}

// One folded word of the query.
struct QueryWord {
    explicit QueryWord(std::string word) : text(std::move(word)), characters(text), count(characters.count()) {}
    // `characters` views this object's own `text`, so a copy would point into the source's string.
    // Without copy or move, the words are held through pointers. The members must also stay in
    // this order, as each is initialised from the one before.
    QueryWord(const QueryWord&) = delete;
    std::string text;
    Characters characters;
    std::size_t count;
};

// Tests run from strongest to weakest and the first that holds decides. Lengths are in characters,
// and short words are held to stricter matches: against "paste", "s" scores 0, "st" is contained
// (5500) and "pse" is in order (3000).
std::int64_t wordScore(const QueryWord& query, const std::string& word) {
    if (word == query.text) return kEqual;
    Characters candidate(word);
    if (hasPrefix(candidate, query.text)) return kPrefix;
    if (query.count >= 2 && containsPart(candidate, query.text)) return kContains;
    if (query.count >= 3 && candidate.count() >= query.count && inOrder(query.characters, candidate)) return kInOrder;
    return 0;
}

// Gives 0 for an empty list, and stops at an equal word because nothing scores higher.
std::int64_t bestScore(const QueryWord& query, const std::vector<std::string>& words) {
    std::int64_t best = 0;
    for (const auto& word : words) {
        best = std::max(best, wordScore(query, word));
        if (best == kEqual) break;
    }
    return best;
}

std::optional<int> nameScoreOf(const std::vector<std::unique_ptr<QueryWord>>& query, std::string_view foldedQuery,
                               const ShortcutSearch::Entry& entry) {
    // Also keeps the division by n below from dividing by zero.
    if (query.empty()) return std::nullopt;
    std::int64_t sum = 0;
    bool everyWordInTitle = true;
    for (const auto& word : query) {
        std::int64_t title = bestScore(*word, entry.titleWords);
        // The weights interleave the sources: an equal alias (9000) beats a title prefix (8500),
        // while an equal context word (4500) beats a key-text match (4000), which beats a context
        // prefix (3825).
        std::int64_t alias = bestScore(*word, entry.aliasWords) * 9 / 10;
        std::int64_t context = bestScore(*word, entry.contextWords) * 45 / 100;
        std::int64_t keyText = std::any_of(entry.keyText.begin(), entry.keyText.end(),
                                           [&](const std::string& text) { return containsPart(Characters(text), word->text); })
                                   ? kKeyText
                                   : 0;
        std::int64_t value = std::max({title, alias, context, keyText});
        // Every query word must match somewhere; a single miss drops the entry, however well the
        // others score.
        if (value == 0) return std::nullopt;
        // Looks at the title alone, so a word that scores higher through an alias still counts as
        // in the title if it matches there at all.
        if (title == 0) everyWordInTitle = false;
        sum += value;
    }
    auto n = static_cast<std::int64_t>(query.size());

    // Only the strongest of the three whole-title bonuses applies; the one for having every word
    // in the title comes on top.
    std::int64_t bonus = 0;
    Characters title(entry.titleFolded);
    if (entry.titleFolded == foldedQuery) {
        bonus = 30 * kUnit;
    } else if (hasPrefix(title, foldedQuery)) {
        bonus = 10 * kUnit;
    } else if (containsPart(title, foldedQuery)) {
        bonus = 6 * kUnit;
    }
    if (everyWordInTitle) bonus += 10 * kUnit;
    // Title words beyond the query's number cost 0.8 points each, capped at 6, which eight extra
    // words reach. A query longer than the title costs nothing.
    auto excess = static_cast<std::int64_t>(entry.titleWords.size()) - n;
    std::int64_t penalty = std::min<std::int64_t>(6 * kUnit, std::max<std::int64_t>(0, excess) * 8 * kUnit / 10);

    // score = sum / n × 70 + bonus − penalty, in units; as one fraction over n × kUnit.
    std::int64_t numerator = sum * 70 + n * (bonus - penalty);
    std::int64_t denominator = n * kUnit;
    // Adds half the denominator before dividing, so halves round away from zero. One prefix word
    // (8500) with bonus 20 and two extra title words gives 59.5 + 20 - 1.6 = 77.9, which becomes
    // 78.
    std::int64_t rounded = numerator >= 0 ? (2 * numerator + denominator) / (2 * denominator)
                                          : -((-2 * numerator + denominator) / (2 * denominator));
    // An equal one-word title would reach 70 + 40 = 110, hence the upper limit.
    return static_cast<int>(std::clamp<std::int64_t>(rounded, 1, 100));
}

std::vector<std::unique_ptr<QueryWord>> queryWords(const std::vector<std::string>& words) {
    std::vector<std::unique_ptr<QueryWord>> query;
    for (const auto& word : words) query.push_back(std::make_unique<QueryWord>(word));
    return query;
}

// Higher scores come first, then assigned entries before unassigned ones, then titles in the given
// text order.
bool orderedBy(const TextOrder& order, const ShortcutSearch::Hit& a, const ShortcutSearch::Hit& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.assigned != b.assigned) return a.assigned;
    return order.before(a.title, b.title);
}

}  // namespace

bool ShortcutSearch::subsequence(std::string_view needle, std::string_view haystack) {
    return inOrder(Characters(needle), Characters(haystack));
}

double ShortcutSearch::best(std::string_view word, const std::vector<std::string>& words) {
    QueryWord query{std::string(word)};
    return static_cast<double>(bestScore(query, words)) / static_cast<double>(kUnit);
}

std::optional<int> ShortcutSearch::nameScore(const std::vector<std::string>& words, std::string_view foldedQuery,
                                             const Entry& entry) {
    return nameScoreOf(queryWords(words), foldedQuery, entry);
}

// Takes the best pairing of any variant with any of the entry's chords; none when no pair fits. A
// variant with a key needs that same key, while one without a key is compared by modifiers alone.
std::optional<int> ShortcutSearch::keyScore(const std::vector<Variant>& variants, const Entry& entry) {
    std::optional<int> best;
    for (const auto& variant : variants) {
        const Modifiers& wanted = variant.chord.modifiers;
        for (const auto& chord : entry.chords) {
            int score = 0;
            if (variant.chord.key) {
                if (chord.key != variant.chord.key) continue;
                if (wanted == chord.modifiers) {
                    score = 100;
                } else if (!wanted.empty() && wanted.isStrictSubsetOf(chord.modifiers)) {
                    score = 70;
                } else if (wanted.empty() && !chord.modifiers.empty()) {
                    score = 55;
                } else {
                    continue;
                }
            } else if (wanted == chord.modifiers) {
                score = 90;
            } else if (wanted.isStrictSubsetOf(chord.modifiers)) {
                score = 60;
            } else {
                continue;
            }
            // The floor of 1 keeps a heavily penalised match a match.
            int worth = std::max(1, score - variant.penalty);
            if (!best || worth > *best) best = worth;
        }
    }
    return best;
}

bool ShortcutSearch::ordered(const Hit& a, const Hit& b) {
    return orderedBy(*services().localizedStandardOrder(), a, b);
}

ShortcutSearch::Results ShortcutSearch::search(std::string_view query, const std::vector<Entry>& entries) {
    std::string trimmed = Unicode::trimmed(query);
    if (trimmed.empty()) return {};
    std::string folded = fold(trimmed);
    auto words = queryWords(services().words(folded));
    // Chords are parsed from the trimmed text, before folding; only the name comparison uses the
    // folded form.
    auto variants = parseChordVariants(trimmed);

    Results results;
    for (const auto& entry : entries) {
        auto hit = [&](int score, Hit::Via via) { return Hit{entry.id, entry.kind, score, via, entry.assigned, entry.title}; };
        if (!variants.empty()) {
            // A key match ends the work on this entry, so it never appears among the name hits as
            // well.
            if (auto score = keyScore(variants, entry)) {
                results.keyHits.push_back(hit(*score, Hit::Via::key));
                continue;
            }
        }
        if (auto score = nameScoreOf(words, folded, entry)) results.nameHits.push_back(hit(*score, Hit::Via::name));
    }

    // Fetched once and shared by all three sorts. They are stable, so hits that tie in everything
    // keep the order of the entries.
    auto order = services().localizedStandardOrder();
    auto before = [&](const Hit& a, const Hit& b) { return orderedBy(*order, a, b); };
    std::stable_sort(results.keyHits.begin(), results.keyHits.end(), before);
    std::stable_sort(results.nameHits.begin(), results.nameHits.end(), before);
    // Below four hits there is no best-match group. This also guarantees that all[1] exists
    // further down.
    if (results.keyHits.size() + results.nameHits.size() < 4) return results;

    std::vector<Hit> all = results.keyHits;
    all.insert(all.end(), results.nameHits.begin(), results.nameHits.end());
    std::stable_sort(all.begin(), all.end(), before);
    // The list is sorted by score, so the first hit under 90 ends the group, as does a third
    // member.
    for (const auto& hit : all) {
        if (hit.score < 90 || results.bestHits.size() == 3) break;
        results.bestHits.push_back(hit);
    }
    // With nobody at 90, a clear leader can stand alone: 84 over 72 qualifies, 84 over 73 does
    // not.
    if (results.bestHits.empty() && all[0].score >= 80 && all[0].score - all[1].score >= 12) {
        results.bestHits.push_back(all[0]);
    }
    if (!results.bestHits.empty()) {
        std::unordered_set<std::string> grouped;
        // Best hits are taken out of the other two lists by id, so that no id is shown twice
        // across the groups.
        for (const auto& hit : results.bestHits) grouped.insert(hit.id);
        auto inGroup = [&](const Hit& hit) { return grouped.count(hit.id) > 0; };
        std::erase_if(results.keyHits, inGroup);
        std::erase_if(results.nameHits, inGroup);
    }
    return results;
}

}  // namespace kestrune
