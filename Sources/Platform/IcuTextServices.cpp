/*
 * Implements the text services on ICU: folding, word splitting, case mapping, comparison, sorting,
 * number formatting and regular expressions. Text arrives and leaves as UTF-8 and is converted to
 * ICU's UTF-16 strings where an operation needs them, while sorting and match searches read the
 * UTF-8 directly. Several methods answer pure ASCII text on a short path that must agree with the
 * ICU path. ICU failures do not throw: each helper falls back to something simpler, such as the
 * unchanged text, byte order or an empty result. The sort order is cached per locale behind a
 * mutex.
 */
#include "Platform/IcuTextServices.hpp"

#include "Platform/IcuText.hpp"
#include "Platform/SystemSettings.hpp"
#include "Platform/Unicode.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/numberformatter.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace kestrune {
namespace {


// Ill-formed UTF-8 becomes U+FFFD here, so a round trip through unicode and utf8 can change such
// text. ICU lengths are 32-bit, which bounds the input size.
icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// The instance belongs to ICU and must not be deleted. Null tells normalized to return the text as
// it is.
const icu::Normalizer2* nfc() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? instance : nullptr;
}

const icu::Normalizer2* nfd() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? instance : nullptr;
}

icu::UnicodeString normalized(const icu::Normalizer2* form, const icu::UnicodeString& text) {
    if (!form) return text;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = form->normalize(text, status);
    return U_SUCCESS(status) ? result : text;
}

// The numeric type takes in more than decimal digits: "½" and "²" count as numbers too.
bool isLetterOrNumber(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The position must lie inside the text. An ill-formed sequence gives a negative value, which
// words tests for.
UChar32 firstCodePoint(std::string_view text, std::size_t at) {
    UChar32 c = 0;
    int32_t i = static_cast<int32_t>(at);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return c;
}

// Compares by the collator's rules, or by plain bytes when there is no collator or it reports a
// failure. Callers may rely only on the sign of the result, since the byte comparison is not
// limited to -1, 0 and 1.
class IcuTextOrder final : public TextOrder {
public:
    explicit IcuTextOrder(std::unique_ptr<icu::Collator> collator) : collator_(std::move(collator)) {}

    int compare(std::string_view a, std::string_view b) const override {
        if (!collator_) return a.compare(b);
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result =
            collator_->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                   icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_FAILURE(status)) return a.compare(b);
        return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
    }

private:
    // Const use of a collator is safe from any thread.
    std::unique_ptr<const icu::Collator> collator_;
};

// Holds a compiled pattern and makes a new matcher for each call, so no match position carries
// over from one call to the next.
class IcuRegularExpression final : public RegularExpression {
public:
    explicit IcuRegularExpression(std::unique_ptr<icu::RegexPattern> pattern) : pattern_(std::move(pattern)) {}

    // Group 0, the whole match, is not counted: "(a)(b)" gives 2, while each Match from scan holds
    // 3 entries.
    std::size_t captureGroupCount() const override {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(status));
        return U_SUCCESS(status) ? static_cast<std::size_t>(matcher->groupCount()) : 0;
    }

    std::optional<Match> firstMatch(std::string_view text) const override {
        std::optional<Match> first;
        scan(text, [&](const Match& match) {
            first = match;
            // Answering false ends the scan after the first match.
            return false;
        });
        return first;
    }

    std::vector<Match> matches(std::string_view text) const override {
        std::vector<Match> all;
        scan(text, [&](const Match& match) {
            all.push_back(match);
            return true;
        });
        return all;
    }

    std::string replacingMatches(std::string_view text, std::string_view replacement) const override {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString input = unicode(text);
        std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(input, status));
        if (U_FAILURE(status)) return std::string(text);
        // The replacement follows ICU's syntax, where "$1" inserts a group and a backslash
        // escapes, so literal text holding either must be escaped by the caller.
        icu::UnicodeString result = matcher->replaceAll(unicode(replacement), status);
        if (U_FAILURE(status)) return std::string(text);
        return utf8(result);
    }

private:
    // Calls `found` for each match in order while it answers true. Positions are the UTF-8 bytes of
    // `text`, since the matcher reads the text in place.
    template <class Found>
    void scan(std::string_view text, Found&& found) const {
        // A group that took no part has a negative start and is stored as none, which keeps the
        // indexes aligned with the pattern. For "(a)|(b)" on "éb" the groups are 2 to 3, none, and
        // 2 to 3, because "é" takes two bytes.
        UErrorCode status = U_ZERO_ERROR;
        UText* input = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        if (U_FAILURE(status)) return;
        std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(status));
        if (U_SUCCESS(status)) matcher->reset(input);
        while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
            Match match;
            for (int32_t group = 0; group <= matcher->groupCount(); ++group) {
                int64_t start = matcher->start64(group, status);
                int64_t end = matcher->end64(group, status);
                if (U_FAILURE(status) || start < 0 || end < start) {
                    match.groups.emplace_back(std::nullopt);
                } else {
                    match.groups.emplace_back(std::make_pair(static_cast<std::size_t>(start), static_cast<std::size_t>(end)));
                }
            }
            // A failure while reading the groups ends the scan before the incomplete match is
            // handed on.
            if (U_FAILURE(status) || !found(match)) break;
        }
        // The matcher reads through the opened text, so it is released before that text is closed.
        matcher.reset();
        utext_close(input);
    }

    std::unique_ptr<icu::RegexPattern> pattern_;
};

}  // namespace

IcuTextServices::IcuTextServices(const SystemSettings& settings) : settings_(settings) {}

std::string IcuTextServices::searchFold(std::string_view text) const {
    if (Unicode::isAscii(text)) {
        return Unicode::asciiLowercased(std::string(text));
    }
    // Marks go before case folding, so "É" becomes "E" and then "e". Folding may lengthen the
    // text: "ß" becomes "ss". The final NFC step rejoins what decomposition split without
    // producing marks, such as Hangul syllables.
    icu::UnicodeString folded = IcuText::withoutMarks(unicode(text));
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    // Folding can bring decomposable letters back (a capital with its accent folds to one).
    return utf8(normalized(nfc(), IcuText::withoutMarks(folded)));
}

// Splits at every character that is neither letter nor number, and drops empty pieces: "v2.10,
// beta" gives "v2", "10" and "beta".
std::vector<std::string> IcuTextServices::words(std::string_view text) const {
    std::vector<std::string> pieces;
    std::string current;
    auto closePiece = [&] {
        if (!current.empty()) pieces.push_back(std::move(current));
        // A moved-from string has no guaranteed content, so it is cleared before the next piece
        // begins.
        current.clear();
    };
    if (Unicode::isAscii(text)) {
        for (char c : text) {
            bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (alphanumeric) {
                current.push_back(c);
            } else {
                closePiece();
            }
        }
        closePiece();
        return pieces;
    }
    auto bounds = characterBoundaries(text);
    // Each pair of neighbouring boundaries encloses one character, so fewer than two boundaries
    // give no words.
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        std::string_view character = text.substr(bounds[i], bounds[i + 1] - bounds[i]);
        UChar32 first = firstCodePoint(text, bounds[i]);
        // The first code point decides for the whole character, so a combining mark stays with its
        // letter instead of ending the word.
        if (first >= 0 && isLetterOrNumber(first)) {
            current.append(character);
        } else {
            closePiece();
        }
    }
    closePiece();
    return pieces;
}

std::string IcuTextServices::lowercased(std::string_view text) const {
    if (Unicode::isAscii(text)) {
        return Unicode::asciiLowercased(std::string(text));
    }
    icu::UnicodeString lowered = unicode(text);
    // The root locale keeps the result independent of the user's language: "I" becomes "i" even
    // under Turkish settings, as it does on the ASCII path.
    lowered.toLower(icu::Locale::getRoot());
    return utf8(lowered);
}

std::string IcuTextServices::uppercased(std::string_view text) const {
    if (Unicode::isAscii(text)) {
        std::string raised(text);
        for (auto& c : raised) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return raised;
    }
    icu::UnicodeString raised = unicode(text);
    // Full case mapping can lengthen the text: "ß" becomes "SS". Offsets into the original do not
    // carry over.
    raised.toUpper(icu::Locale::getRoot());
    return utf8(raised);
}

std::vector<std::size_t> IcuTextServices::characterBoundaries(std::string_view text) const {
    return Unicode::characterBoundaries(text);
}

std::size_t IcuTextServices::characterCount(std::string_view text) const { return Unicode::characterCount(text); }

std::string IcuTextServices::prefix(std::string_view text, std::size_t count) const {
    return Unicode::characterPrefix(text, count);
}

std::string IcuTextServices::canonical(std::string_view text) const {
    // ASCII text is already in NFC, so it needs no conversion.
    if (Unicode::isAscii(text)) return std::string(text);
    return utf8(normalized(nfc(), unicode(text)));
}

bool IcuTextServices::canonicallyEquivalent(std::string_view a, std::string_view b) const {
    if (a == b) return true;
    // "é" as one code point and as "e" with a combining accent both become U+00E9, and so compare
    // equal.
    return canonical(a) == canonical(b);
}

bool IcuTextServices::equalIgnoringCase(std::string_view a, std::string_view b) const {
    // Both sides must be ASCII for the short path, since an ASCII text can equal one that is not:
    // "strasse" matches "straße".
    if (Unicode::isAscii(a) && Unicode::isAscii(b)) {
        return Unicode::equalIgnoringAsciiCase(a, b);
    }
    auto folded = [](std::string_view text) {
        // Unlike searchFold, this keeps the marks, so "É" equals "é" but not "e". Normalizing on
        // both sides of the folding makes composed and decomposed spellings meet.
        icu::UnicodeString value = normalized(nfd(), unicode(text));
        value.foldCase(U_FOLD_CASE_DEFAULT);
        return normalized(nfc(), value);
    };
    return folded(a) == folded(b);
}

std::shared_ptr<const TextOrder> IcuTextServices::orderFor(const std::string& localeIdentifier) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(localeIdentifier.c_str()), status));
    if (U_FAILURE(status)) {
        collator.reset();
    } else {
        // Case and width stay tertiary differences: they decide only between texts otherwise equal.
        collator->setStrength(icu::Collator::TERTIARY);
        // Runs of digits compare by value, which puts "file2" before "file10".
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        if (U_FAILURE(status)) collator.reset();
    }
    // After a failure the collator is null, and the order compares bytes. The caller gets a usable
    // order in either case.
    return std::make_shared<IcuTextOrder>(std::move(collator));
}

std::shared_ptr<const TextOrder> IcuTextServices::localizedStandardOrder() const {
    std::string locale = settings_.localeIdentifier();
    // The lock covers order_ and orderLocale_, which must change together. An order handed out
    // earlier stays valid after a locale change, because its holders share ownership.
    std::lock_guard lock(orderMutex_);
    if (!order_ || locale != orderLocale_) {
        order_ = orderFor(locale);
        orderLocale_ = locale;
    }
    return order_;
}

std::string IcuTextServices::localizedDecimal(double value, int minimumFractionDigits, int maximumFractionDigits) const {
    UErrorCode status = U_ZERO_ERROR;
    const int minimum = std::clamp(minimumFractionDigits, 0, 20);
    // The maximum is clamped to no less than the minimum already clamped, so a request for 3 and 1
    // digits gives exactly 3.
    const int maximum = std::clamp(maximumFractionDigits, minimum, 20);
    auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale(settings_.localeIdentifier().c_str()))
                         .precision(icu::number::Precision::minMaxFraction(minimum, maximum))
                         .roundingMode(UNUM_ROUND_HALFEVEN);
    // Ties go to the even digit: with at most two fraction digits 0.125 gives 0.12 and 0.375 gives
    // 0.38, written with the locale's own separator.
    icu::UnicodeString text = formatter.formatDouble(value, status).toString(status);
    if (U_FAILURE(status)) return std::string();
    return utf8(text);
}

std::unique_ptr<RegularExpression> IcuTextServices::regularExpression(std::string_view pattern,
                                                                      bool caseInsensitive) const {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(unicode(pattern), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, error, status));
    // A pattern that does not compile gives null, which the caller must test for before use.
    if (U_FAILURE(status) || !compiled) return nullptr;
    return std::make_unique<IcuRegularExpression>(std::move(compiled));
}

}  // namespace kestrune
