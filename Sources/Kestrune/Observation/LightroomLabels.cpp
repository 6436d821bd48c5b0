/*
 * Maps between the English names the program uses and the labels Lightroom shows in its own
 * language. `current` finds the running Lightroom and caches one label set per process;
 * `loadCurrent` picks the language and reads that language's strings file, and `parse` turns it
 * into a table of keys and translations. The constructor builds the lookups from this table, with
 * English served from the built-in names and no file. Labels are compared only after `normalize`
 * or `MenuTitleForm`, and where a translation is missing the lookups answer none or false instead
 * of falling back to English.
 */
#include "Kestrune/Observation/LightroomLabels.hpp"

#include "Kestrune/Foundation/MenuTitleForm.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Platform/Bundle.hpp"
#include "Platform/Files.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Platform.hpp"
#include "Platform/PlistValue.hpp"
#include "Platform/Unicode.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>

namespace kestrune {
namespace {

// These keys are written as `parse` stores them, without the leading "$$$/" of the strings file. A
// key that differs in one character finds no translation, and its menu path or title is then not
// recognized.
constexpr const char* kToolsKey = "AgDevelop/Menu/Tools";
constexpr const char* kToolItemPrefix = "AgDevelop/Menu/View/";
constexpr const char* kSettingsKey = "AgDevelop/Menu/Settings";
constexpr const char* kResetCropKey = "AgDevelop/Menu/Photo/ResetCrop";
constexpr const char* kGrayscaleMixKey = "AgCameraRawNamedSettings/SaveNamedDialog/GrayscaleMix";

// The English title and the key's ending can differ: `remove` shows "Remove" but is translated
// under "AgDevelop/Menu/View/SpotRemoval".
struct ToolItem {
    const char* english;
    const char* keySuffix;
};

ToolItem toolItem(KeyboardToolToggle toggle) {
    switch (toggle) {
    case KeyboardToolToggle::crop: return {"Crop", "Crop"};
    case KeyboardToolToggle::remove: return {"Remove", "SpotRemoval"};
    case KeyboardToolToggle::masking: return {"Masking", "MaskGroup"};
    case KeyboardToolToggle::redEye: return {"Red Eye", "Redeye"};
    }
    return {"Crop", "Crop"};
}

std::string withoutAmpersands(std::string text) {
    // Working on bytes is sound for UTF-8, because '&' never occurs inside a multi-byte character.
    // "&Tools" becomes "Tools".
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

// Both sides of a path comparison go through this function, part by part, so the number and order
// of the parts still count.
std::vector<std::string> menuForms(const std::vector<std::string>& path) {
    std::vector<std::string> forms;
    forms.reserve(path.size());
    for (const auto& part : path) forms.push_back(MenuTitleForm::comparison(part));
    return forms;
}

// Lightroom writes the full-width ampersand as "^U+FF06" (white space allowed around the plus);
// both spellings become a plain "&".
std::string withPlainAmpersands(std::string_view text) {
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString result;
    const icu::UnicodeString code = icu::UnicodeString::fromUTF8("FF06");
    for (int32_t i = 0; i < source.length();) {
        UChar32 c = source.char32At(i);
        // "B^U + FF06W" becomes "B&W": the scan skips the white space on both sides of the plus,
        // matches the four code characters and continues after them. If a step fails, the '^' is
        // copied like an ordinary character and the scan resumes right behind it. The digits must
        // be in upper case.
        if (c == '^' && i + 1 < source.length() && source.charAt(i + 1) == 'U') {
            int32_t j = i + 2;
            while (j < source.length() && u_isUWhiteSpace(source.char32At(j))) j += U16_LENGTH(source.char32At(j));
            if (j < source.length() && source.charAt(j) == '+') {
                ++j;
                while (j < source.length() && u_isUWhiteSpace(source.char32At(j))) j += U16_LENGTH(source.char32At(j));
                if (source.compare(j, 4, code) == 0) {
                    result.append(static_cast<UChar>('&'));
                    i = j + 4;
                    continue;
                }
            }
        }
        result.append(c == 0xFF06 ? static_cast<UChar32>('&') : c);
        i += U16_LENGTH(c);
    }
    std::string out;
    result.toUTF8String(out);
    return out;
}

// `cachedProcess` is empty both before the first load and when labels were loaded with no
// Lightroom running; `cached` tells the two cases apart.
struct LabelsCache {
    std::optional<LightroomLabels> cached;
    std::optional<int> cachedProcess;
    double nextProcessCheck = -std::numeric_limits<double>::infinity();
    std::uint64_t installation = 0;
};

LabelsCache& labelsCache() {
    static LabelsCache cache;
    return cache;
}

// "AppleLanguages" of Lightroom's preferences, read afresh from its file.
std::optional<std::vector<std::string>> lightroomLanguages() {
    auto file = Platform::current().defaults.fileFor(LightroomClassic::kBundleIdentifier);
    auto bytes = Files::readRegularFile(file, LightroomLabels::kMaximumPreferencesFileSize);
    if (!bytes) return std::nullopt;
    auto parsed = PlistValue::parse(*bytes);
    if (!parsed || !parsed->dictionaryValue()) return std::nullopt;
    auto found = parsed->dictionaryValue()->find("AppleLanguages");
    if (found == parsed->dictionaryValue()->end() || !found->second.arrayValue()) return std::nullopt;
    std::vector<std::string> languages;
    for (const auto& entry : *found->second.arrayValue()) {
        // One entry that is not a string rejects the whole list, so that a partial list cannot
        // change the order of preference. The caller then uses the system's languages.
        if (!entry.stringValue()) return std::nullopt;
        languages.push_back(*entry.stringValue());
    }
    return languages;
}

}  // namespace

// The first column is the name that `canonical` returns, and for English also the label it is
// found by; the second is the key of the translation. Changing a name therefore changes both the
// result and the English match.
const LightroomLabels::KeyTable& LightroomLabels::keys() {
    static const KeyTable table = {{
        {"Exposure", "AgCameraRawUI/Exposure"},
        {"Contrast", "AgCameraRawUI/Contrast"},
        {"Highlights", "AgCameraRawUI/Highlights"},
        {"Shadows", "AgCameraRawUI/Shadows"},
        {"Whites", "AgCameraRawUI/Whites"},
        {"Blacks", "AgCameraRawUI/Blacks"},
        {"Temp", "AgCameraRawUI/Temp"},
        {"Tint", "AgCameraRawUI/Tint"},
        {"Texture", "AgCameraRawUI/Texture"},
        {"Clarity", "AgCameraRawUI/Clarity"},
        {"Dehaze", "AgCameraRawUI/DehazeAmount"},
        {"Vibrance", "AgCameraRawUI/Vibrance"},
        {"Saturation", "AgCameraRawUI/Saturation"},
        {"Tone", "AgDevelop/CameraRawPanel/Basic/Tone"},
        {"Presence", "AgDevelop/CameraRawPanel/Basic/Presence"},
        {"WB", "AgCameraRawUI/WhiteBalance/Short"},
        {"Basic", "AgCameraRawNamedSettings/SaveNamedDialog/Basic"},
        {"Color Mixer", "AgDevelop/ColorAdjustments/ColorMixer/Title"},
        {"Hue", "AgCameraRawUI/HSLAdjustment/Hue"},
        {"Luminance", "AgCameraRawUI/HSLAdjustment/Luminance"},
        {"Red", "AgCameraRawUI/HSLAdjustment/Red"},
        {"Orange", "AgCameraRawUI/HSLAdjustment/Orange"},
        {"Yellow", "AgCameraRawUI/HSLAdjustment/Yellow"},
        {"Green", "AgCameraRawUI/HSLAdjustment/Green"},
        {"Aqua", "AgCameraRawUI/HSLAdjustment/Aqua"},
        {"Blue", "AgCameraRawUI/HSLAdjustment/Blue"},
        {"Purple", "AgCameraRawUI/HSLAdjustment/Purple"},
        {"Magenta", "AgCameraRawUI/HSLAdjustment/Magenta"},
    }};
    return table;
}

// These entries are used in the opposite direction from `keys`: from the English name to the label
// on screen. The names are the lookup keys of `nativeLabels`, so they must stay exactly as
// written, including the dots of "Sync Settings...".
const LightroomLabels::NativeKeyTable& LightroomLabels::nativeKeys() {
    static const NativeKeyTable table = {{
        {"Settings", "AgDevelop/Menu/Settings"},
        {"Enable Auto Sync", "AgDevelop/Menu/Photo/AutoSync"},
        {"Sync Settings...", "AgDevelop/Menu/Develop/SyncSettingsWithDialog"},
        {"Synchronize Settings", "AgLibrary/Develop/SynchronizeTitle"},
        {"Paste Settings", "AgDevelop/PasteSettings/Dialogs/Masks/Title"},
        {"Synchronize", "AgLibrary/Develop/SynchronizeAction"},
        {"Cancel", "AgAppController/Cancel"},
        {"Check All", "AgCameraRawNamedSettings/NamedSettingsControls/CheckAll"},
        {"Check None", "AgCameraRawNamedSettings/NamedSettingsControls/CheckNone"},
        {"Masking", "AgCameraRawNamedSettings/SaveNamedDialog/MaskGroup"},
        {"Process Version", "AgCameraRawNamedSettings/SaveNamedDialog/ProcessVersion"},
        {"Transform", "AgCameraRawNamedSettings/SaveNamedDialog/Transform"},
        {"Upright Mode", "AgCameraRawNamedSettings/SaveNamedDialog/UprightMode"},
        {"Upright Transforms", "AgCameraRawNamedSettings/SaveNamedDialog/UprightTransforms"},
        {"Manual Transform", "AgCameraRawNamedSettings/SaveNamedDialog/ManualTransforms"},
        {"Crop", "AgCameraRawNamedSettings/SaveNamedDialog/Crop"},
        {"Straighten Angle", "AgCameraRawNamedSettings/SaveNamedDialog/StraightenAngle"},
        {"Aspect Ratio", "AgCameraRawNamedSettings/SaveNamedDialog/CropAspectRatio"},
        {"Remove", "AgCameraRawNamedSettings/SaveNamedDialog/Remove"},
        {"Spot Removal", "AgCameraRawNamedSettings/SaveNamedDialog/SpotRemoval"},
        {"Manual Remove", "AgCameraRawNamedSettings/SaveNamedDialog/ManualRemove"},
    }};
    return table;
}

LightroomLabels::LightroomLabels(Translations translations, std::string language) {
    auto storage = std::make_shared<Storage>();
    storage->translations = std::move(translations);
    storage->language = std::move(language);
    const bool english = storage->language == "en";
    for (const auto& [name, key] : keys()) {
        std::string label;
        if (english) {
            label = name;
        } else {
            auto found = storage->translations.find(key);
            // A control without a translation gets no alias, so its label is unknown instead of
            // being matched by its English name.
            if (found == storage->translations.end()) continue;
            label = found->second;
        }
        // The value is a set because a language may use one word for two controls. Both names are
        // then kept under that word, and `canonical` can see that the label is ambiguous.
        storage->aliases[normalize(label)].insert(name);
    }
    if (english) {
        // These keys bypass `normalize`, so they must already be in its form: lower case, single
        // spaces, no colon at the end.
        storage->aliases["temperature"] = {"Temp"};
        storage->aliases["white balance"] = {"WB"};
    }
    for (const auto& [name, key] : nativeKeys()) {
        if (english) {
            storage->nativeLabels[name] = name;
        } else if (auto found = storage->translations.find(key); found != storage->translations.end()) {
            storage->nativeLabels[name] = withoutAmpersands(found->second);
        }
    }
    // The storage is complete before it is handed over, and no method here changes it afterwards.
    storage_ = std::move(storage);
}

LightroomLabels LightroomLabels::current() {
    Platform& platform = Platform::current();
    LabelsCache& cache = labelsCache();
    // Labels cached under another platform installation describe another workspace and clock, so
    // the whole cache is dropped, including the time of the next check.
    if (cache.installation != Platform::installation()) {
        cache = LabelsCache{};
        cache.installation = Platform::installation();
    }
    double now = platform.clock.uptime();
    if (cache.cached && now < cache.nextProcessCheck) return *cache.cached;
    // Setting the next check before looking for the process spaces out the lookups even when the
    // process turns out unchanged.
    cache.nextProcessCheck = now + kProcessCheckInterval;
    auto running = LightroomClassic::runningApplications();
    RunningApplicationPtr lightroom = running.empty() ? nullptr : running.front();
    std::optional<int> pid;
    if (lightroom) pid = lightroom->processIdentifier();
    // Two empty identifiers are equal too, so labels loaded without Lightroom stay until it
    // starts. A language change is picked up when the process identifier changes, not while the
    // same process runs.
    if (cache.cached && pid == cache.cachedProcess) return *cache.cached;
    cache.cachedProcess = pid;
    cache.cached = loadCurrent(lightroom);
    return *cache.cached;
}

LightroomLabels LightroomLabels::loadCurrent(const RunningApplicationPtr& application) {
    std::optional<std::filesystem::path> location;
    // The running application's own bundle comes first, so that with several copies installed the
    // labels match the one in use.
    if (application) location = application->bundleURL();
    if (!location) location = Platform::current().workspace.urlForApplication(LightroomClassic::kBundleIdentifier);
    std::error_code error;
    // The error-code overload keeps a file system failure from throwing. "unavailable" is not
    // "en", so the constructor takes the translated path with an empty table and creates no labels
    // at all.
    if (!location || !std::filesystem::is_directory(*location, error)) return LightroomLabels({}, "unavailable");
    Bundle bundle(*location);

    auto preferences = lightroomLanguages();
    // Lightroom's own language setting overrides the system's; the bundle's localizations then
    // limit the choice to languages it contains.
    if (!preferences) preferences = Localization::systemPreferredLanguages();
    auto chosen = Localization::preferredLocalizations(bundle.localizations(), *preferences);
    std::string language = chosen.empty() ? "en" : chosen.front();
    if (language == "en") return LightroomLabels({}, "en");

    auto path = *location / "Contents" / "Resources" / (language + ".lproj") / "TranslatedStrings.txt";
    auto bytes = Files::readRegularFile(path, kMaximumStringsFileSize);
    std::string text;
    // A file that cannot be read or is not valid UTF-8 leaves the text empty. The result keeps its
    // language but has no translations.
    if (bytes && Unicode::isValidUtf8(*bytes)) text = std::move(*bytes);
    return LightroomLabels(parse(text), language);
}

LightroomLabels::Translations LightroomLabels::parse(std::string_view text) {
    Translations entries;
    for (std::string_view piece : Unicode::splitAtNewlines(text)) {
        std::string line = Unicode::trimmed(piece);
        // An entry looks like "$$$/A=Bc" with its quotes. Five bytes open it and one closes it,
        // hence the minimum of six, which is tested before the bytes are compared. Other lines are
        // skipped.
        if (line.size() < 6 || line.compare(0, 5, "\"$$$/") != 0 || line.back() != '"') continue;
        std::size_t equals = line.find('=', 5);
        if (equals == std::string::npos) continue;
        std::string key = line.substr(5, equals - 5);
        std::string value;
        // The view leaves out the closing quote: in the ten-byte line "$$$/A=Bc" the equals sign
        // is at 6, so the value starts at 7 and is 10 - 1 - 7 = 2 bytes long. The split is at the
        // first equals sign, so a value may contain more of them.
        std::string_view raw(line.data() + equals + 1, line.size() - 1 - (equals + 1));
        value.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Only an escaped quote is unescaped; any other backslash stays in the value.
            if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '"') {
                value.push_back('"');
                ++i;
            } else {
                value.push_back(raw[i]);
            }
        }
        // When a key occurs twice, the later line wins.
        entries.insert_or_assign(std::move(key), std::move(value));
    }
    return entries;
}

// Brings labels to one comparable form: "  White \t Balance :" becomes "white balance". White
// space at the start is dropped because nothing has been collected yet, a run inside becomes one
// space when the next character arrives, and a run at the end is never written.
std::string LightroomLabels::normalize(std::string_view text) {
    icu::UnicodeString collapsed;
    bool pendingSpace = false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // Ill-formed UTF-8 becomes the replacement character, so damaged text still takes part in
        // the comparison and does not shrink into another label.
        if (c < 0) c = 0xFFFD;
        // The zero-width space and the byte order mark vanish without separating words, so they
        // must be handled before the white-space test.
        if (c == 0x200B || c == 0xFEFF) continue;
        if (Unicode::isWhitespaceOrNewline(static_cast<char32_t>(c))) {
            if (!collapsed.isEmpty()) pendingSpace = true;
            continue;
        }
        if (pendingSpace) collapsed.append(static_cast<UChar>(' '));
        pendingSpace = false;
        collapsed.append(c);
    }
    // Colons and spaces are trimmed together, since removing the colon of "exposure :" uncovers a
    // space. U+FF1A is the full-width colon.
    auto trimmable = [](UChar32 c) { return c == ':' || c == 0xFF1A || c == ' '; };
    int32_t start = 0;
    int32_t end = collapsed.length();
    while (start < end && trimmable(collapsed.char32At(start))) start += U16_LENGTH(collapsed.char32At(start));
    while (end > start) {
        UChar32 last = collapsed.char32At(end - 1);
        if (!trimmable(last)) break;
        end -= U16_LENGTH(last);
    }
    icu::UnicodeString result = collapsed.tempSubStringBetween(start, end);
    // The root locale keeps the result independent of the user's settings; Turkish rules would
    // turn "I" into a dotless letter.
    result.toLower(icu::Locale::getRoot());
    std::string out;
    result.toUTF8String(out);
    return out;
}

std::optional<std::string> LightroomLabels::translation(const std::string& key) const {
    auto found = storage_->translations.find(key);
    if (found == storage_->translations.end()) return std::nullopt;
    return found->second;
}

bool LightroomLabels::resourceMatches(std::string_view title, const std::string& key, std::string_view english) const {
    // English compares with the title passed in and ignores the key; other languages use the key
    // and ignore the English title.
    if (isEnglish()) return normalize(title) == normalize(english);
    auto translated = translation(key);
    if (!translated) return false;
    return normalize(title) == normalize(*translated);
}

std::optional<std::string> LightroomLabels::canonical(std::string_view label) const {
    auto found = storage_->aliases.find(normalize(label));
    // A label shared by several names is refused, because choosing one could address the wrong
    // control.
    if (found == storage_->aliases.end() || found->second.size() != 1) return std::nullopt;
    return *found->second.begin();
}

std::optional<std::vector<std::string>> LightroomLabels::toolToggleMenuPath(KeyboardToolToggle toggle) const {
    ToolItem item = toolItem(toggle);
    if (isEnglish()) return std::vector<std::string>{"Tools", item.english};
    auto menu = translation(kToolsKey);
    auto entry = translation(std::string(kToolItemPrefix) + item.keySuffix);
    // A path needs both parts; half a translated path would point to no menu item.
    if (!menu || !entry) return std::nullopt;
    return std::vector<std::string>{withoutAmpersands(*menu), withoutAmpersands(*entry)};
}

std::optional<std::vector<std::string>> LightroomLabels::resetCropMenuPath() const {
    if (isEnglish()) return std::vector<std::string>{"Settings", "Reset Crop"};
    auto menu = translation(kSettingsKey);
    auto entry = translation(kResetCropKey);
    if (!menu || !entry) return std::nullopt;
    return std::vector<std::string>{withoutAmpersands(*menu), withoutAmpersands(*entry)};
}

bool LightroomLabels::isToolToggleMenuPath(const std::vector<std::string>& path) const {
    auto given = menuForms(path);
    for (auto toggle : kAllKeyboardToolToggles) {
        // A tool without a translated path is passed over, so the remaining tools can still match.
        auto candidate = toolToggleMenuPath(toggle);
        if (candidate && menuForms(*candidate) == given) return true;
    }
    return false;
}

bool LightroomLabels::isResetCropMenuPath(const std::vector<std::string>& path) const {
    auto reset = resetCropMenuPath();
    return reset && menuForms(*reset) == menuForms(path);
}

bool LightroomLabels::matchesSyncGrayscaleMixer(std::string_view title) const {
    std::optional<std::string> target;
    if (isEnglish()) {
        target = "B&W Mix";
    } else {
        target = translation(kGrayscaleMixKey);
    }
    if (!target) return false;
    // The ampersands must be converted first: `normalize` would lower "^U+FF06" to "^u+ff06",
    // which the conversion does not recognize.
    std::string prepared = normalize(withPlainAmpersands(title));
    if (prepared == normalize(withPlainAmpersands(*target))) return true;
    // `normalize` collapses spaces but does not remove them, so "B & W Mix" differs from "B&W Mix"
    // and needs its own spelling here.
    return isEnglish() && (prepared == "b & w mix" || prepared == "black & white mix");
}

}  // namespace kestrune
