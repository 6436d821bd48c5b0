/*
 * Finds Lightroom's bundle, picks the localization it runs in, reads that language's text table
 * and compares interface titles with it. One loaded table is shared by the whole process behind a
 * mutex; it is replaced, never altered, when Lightroom's process identifier or the platform
 * installation changes. Comparing looks the key up in the table and brings both the title and the
 * label into one normal form first.
 */
#include "CorrectionFeature/LightroomLabels.hpp"

#include "Platform/Bundle.hpp"
#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Platform.hpp"
#include "Platform/PlistValue.hpp"
#include "Platform/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <mutex>
#include <vector>

namespace kestrune::correction {
namespace {

constexpr std::uintmax_t kLargestStringsFile = 32u * 1024u * 1024u;
constexpr std::uintmax_t kLargestPreferences = 16u * 1024u * 1024u;

// `lock` guards the other fields. `cachedProcess` is the process `cached` was loaded for; none
// means that no Lightroom was running then.
struct Cache {
    std::mutex lock;
    // The platform installation the other fields were filled under; a different one empties them.
    std::uint64_t installation = 0;
    std::shared_ptr<const LightroomLabels> cached;
    std::optional<int> cachedProcess;
    std::optional<double> lastProcessCheck;  // wall clock
};

Cache& cache() {
    static Cache shared;
    return shared;
}

// "AppleLanguages" of Lightroom's preferences, read afresh from its file.
std::optional<std::vector<std::string>> lightroomPreferredLanguages() {
    const auto file = Platform::current().defaults.fileFor(LightroomLabels::kBundleIdentifier);
    auto bytes = Files::readRegularFile(file, kLargestPreferences);
    if (!bytes) return std::nullopt;
    auto domain = PlistValue::parse(*bytes);
    const auto* values = domain ? domain->dictionaryValue() : nullptr;
    if (!values) return std::nullopt;
    auto entry = values->find("AppleLanguages");
    const auto* list = entry == values->end() ? nullptr : entry->second.arrayValue();
    if (!list) return std::nullopt;
    std::vector<std::string> languages;
    for (const auto& item : *list) {
        const auto* text = item.stringValue();
        // One item that is not a string discards the whole list. An empty list is returned as
        // such, so it does not lead to the system's languages.
        if (!text) return std::nullopt;
        languages.push_back(*text);
    }
    return languages;
}

// A plain space is enough, as normalize has already turned other white space into single spaces.
bool trimmedAtEnds(UChar32 c) { return c == ':' || c == 0xFF1A || c == ' '; }

}  // namespace

bool LightroomLabels::isLightroom(const RunningApplicationPtr& application) {
    return application && isLightroomIdentifier(application->bundleIdentifier());
}

bool LightroomLabels::isLightroomIdentifier(const std::optional<std::string>& bundleIdentifier) {
    return bundleIdentifier && *bundleIdentifier == kBundleIdentifier;
}

// The shared pointer is never null: without a bundle it holds labels marked "unavailable".
LightroomLabels LightroomLabels::current() { return *currentShared(); }

std::shared_ptr<const LightroomLabels> LightroomLabels::currentShared() {
    Platform& platform = Platform::current();
    Cache& shared = cache();
    // Held while loading too, so threads that arrive meanwhile wait and then share the same table
    // instead of each reading the files.
    std::unique_lock guard(shared.lock);
    if (shared.installation != Platform::installation()) {
        shared.cached.reset();
        shared.cachedProcess.reset();
        shared.lastProcessCheck.reset();
        shared.installation = Platform::installation();
    }
    const double now = platform.clock.now();
    // With the last look at 10.0 and the clock at 10.3, the cached labels are returned without
    // asking the workspace.
    if (shared.cached && shared.lastProcessCheck && !wallClockWaitOver(now, *shared.lastProcessCheck, kProcessCheckInterval)) {
        return shared.cached;
    }
    shared.lastProcessCheck = now;
    auto running = platform.workspace.runningApplications(kBundleIdentifier);
    RunningApplicationPtr lightroom = running.empty() ? nullptr : running.front();
    std::optional<int> pid;
    if (lightroom) pid = lightroom->processIdentifier();
    // Two absent identifiers compare equal, so the installed application's labels are kept while
    // none runs. When Lightroom starts, quits or restarts the identifier differs, and the language
    // preference is read again with the table.
    if (shared.cached && shared.cachedProcess == pid) return shared.cached;
    shared.cachedProcess = pid;
    shared.cached = std::make_shared<const LightroomLabels>(loadCurrent(lightroom));
    return shared.cached;
}

LightroomLabels LightroomLabels::loadCurrent(const RunningApplicationPtr& application) {
    LightroomLabels unavailable;
    // With this language and an empty table each lookup gives no label, whereas the default "en"
    // would hand out the English texts.
    unavailable.language = "unavailable";
    // The running application's own bundle comes first; the registered one is asked for only when
    // that is not known.
    std::optional<std::filesystem::path> location = application ? application->bundleURL() : std::nullopt;
    if (!location) location = Platform::current().workspace.urlForApplication(kBundleIdentifier);
    // With an error code, a failing file system check counts as no directory instead of throwing.
    std::error_code error;
    if (!location || !std::filesystem::is_directory(*location / "Contents", error)) return unavailable;
    const Bundle bundle(*location);
    const auto preference = lightroomPreferredLanguages().value_or(Localization::systemPreferredLanguages());
    const auto chosen = Localization::preferredLocalizations(bundle.localizations(), preference);
    LightroomLabels labels;
    labels.language = chosen.empty() ? std::string("en") : chosen.front();
    // English needs no table, since label then returns the caller's English text.
    if (labels.language == "en") return labels;
    const auto file = *location / "Contents" / "Resources" / (labels.language + ".lproj") / "TranslatedStrings.txt";
    auto text = Files::readRegularFile(file, kLargestStringsFile);
    // When the text cannot be read or is not UTF-8, the language stays set with an empty table, so
    // lookups give no label rather than English.
    if (text && Unicode::isValidUtf8(*text)) labels.translations = parse(*text);
    return labels;
}

// The line "$$$/Menu/Edit=Bearbeiten", quotes included, gives the key Menu/Edit with the value
// Bearbeiten. Lines of another form are skipped, and a repeated key takes its last value.
std::map<std::string, std::string, std::less<>> LightroomLabels::parse(std::string_view text) {
    std::map<std::string, std::string, std::less<>> table;
    constexpr std::string_view marker = "\"$$$/";
    for (auto raw : Unicode::splitAtNewlines(text)) {
        const std::string line = Unicode::trimmed(raw);
        if (line.size() <= marker.size() || line.compare(0, marker.size(), marker) != 0 || line.back() != '"') continue;
        // The first equals sign ends the key, so a value may contain more of them.
        const auto equals = line.find('=', marker.size());
        if (equals == std::string::npos) continue;
        std::string value;
        for (std::size_t i = equals + 1; i + 1 < line.size(); ++i) {
            // Just \" is unescaped; other backslashes stay. The bound keeps the line's closing
            // quote out of this, so a value ending in a backslash keeps it.
            const bool escapedQuote = line[i] == '\\' && i + 2 < line.size() && line[i + 1] == '"';
            value += escapedQuote ? '"' : line[i];
            if (escapedQuote) ++i;
        }
        table[line.substr(marker.size(), equals - marker.size())] = std::move(value);
    }
    return table;
}

// For example, "  White   Balance : " becomes "white balance".
std::string LightroomLabels::normalize(std::string_view title) {
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(title.data(), static_cast<int32_t>(title.size())));
    // Words between white space and line breaks, joined by single spaces.
    icu::UnicodeString joined;
    icu::UnicodeString word;
    auto flush = [&] {
        if (word.isEmpty()) return;
        if (!joined.isEmpty()) joined.append(static_cast<UChar>(' '));
        joined.append(word);
        word.remove();
    };
    // Steps by code points, so a character stored as a surrogate pair stays whole.
    for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
        const UChar32 c = source.char32At(i);
        // Skipped without ending the word: "Ex" and "it" around a zero-width space make "exit".
        if (c == 0x200B || c == 0xFEFF) continue;
        if (Unicode::isWhitespaceOrNewline(static_cast<char32_t>(c))) {
            flush();
        } else {
            word.append(c);
        }
    }
    // The last word has no white space after it to end it.
    flush();
    int32_t start = 0;
    int32_t end = joined.length();
    while (start < end && trimmedAtEnds(joined.char32At(start))) start = joined.moveIndex32(start, 1);
    while (end > start && trimmedAtEnds(joined.char32At(joined.moveIndex32(end, -1)))) end = joined.moveIndex32(end, -1);
    icu::UnicodeString result = joined.tempSubStringBetween(start, end);
    // The root locale makes the result independent of the user's language; Turkish rules would
    // turn "I" into a dotless i.
    result.toLower(icu::Locale::getRoot());
    std::string out;
    result.toUTF8String(out);
    return out;
}

std::optional<std::string> LightroomLabels::label(std::string_view key, std::string_view english) const {
    if (language == "en") return std::string(english);
    auto found = translations.find(key);
    if (found == translations.end()) return std::nullopt;
    return found->second;
}

bool LightroomLabels::matches(std::string_view title, std::string_view key, std::string_view english,
                              bool withoutAmpersands) const {
    auto expected = label(key, english);
    if (!expected) return false;
    std::string shown(title);
    // Done before normalizing, which then closes the gap: "Copy & Paste" and "Copy Paste" compare
    // equal. In UTF-8 the byte of "&" never occurs inside a longer character.
    if (withoutAmpersands) {
        std::erase(shown, '&');
        std::erase(*expected, '&');
    }
    return normalize(shown) == normalize(*expected);
}

}  // namespace kestrune::correction
