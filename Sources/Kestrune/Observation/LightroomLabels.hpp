#pragma once

#include "Kestrune/Foundation/KeyboardToolToggle.hpp"
#include "Platform/Workspace.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrune {

// Lightroom Classic's own interface texts in the language Lightroom shows, read from the
// TranslatedStrings.txt of its bundle, and the comparisons built on them. Values are
// immutable and cheap to copy; every operation but `current` is pure and safe on any thread.
class LightroomLabels {
public:
    using Aliases = std::map<std::string, std::set<std::string>>;
    using Labels = std::map<std::string, std::string>;
    using Translations = std::unordered_map<std::string, std::string>;
    using KeyTable = std::array<std::pair<const char*, const char*>, 28>;
    using NativeKeyTable = std::array<std::pair<const char*, const char*>, 21>;

    // English name → resource key of the Develop captions that are turned back into English.
    static const KeyTable& keys();
    // English name → resource key of the texts looked for in menus and dialogs.
    static const NativeKeyTable& nativeKeys();

    static constexpr std::uintmax_t kMaximumStringsFileSize = 32u * 1024u * 1024u;
    static constexpr std::uintmax_t kMaximumPreferencesFileSize = 64u * 1024u * 1024u;
    static constexpr double kProcessCheckInterval = 0.5;

    // Keeps the translations and the language and builds the alias and native-label tables.
    LightroomLabels(Translations translations, std::string language);

    // The labels of the Lightroom that runs now, or of the installed one when none runs.
    // Reloaded only when Lightroom's process changes, noticed at most every 0.5 s. Main thread only.
    static LightroomLabels current();

    // Resource key (without "$$$/") → value of a TranslatedStrings.txt text.
    static Translations parse(std::string_view text);

    // The comparison form of a label: zero-width spaces gone, white space collapsed, ":", "："
    // and spaces trimmed from both ends, lower-cased.
    static std::string normalize(std::string_view text);

    // label in comparison form → English names whose label has that form
    const Aliases& aliases() const { return storage_->aliases; }
    // English name of a native key → its label in Lightroom's language, without "&"
    const Labels& nativeLabels() const { return storage_->nativeLabels; }
    const Translations& translations() const { return storage_->translations; }
    // "en", the localization whose file was read, or "unavailable"
    const std::string& language() const { return storage_->language; }
    bool isEnglish() const { return storage_->language == "en"; }

    // The translation of a resource key, if the table has it.
    std::optional<std::string> translation(const std::string& key) const;
    // Whether `title` is the label of the resource key (in English: of the English text).
    bool resourceMatches(std::string_view title, const std::string& key, std::string_view english) const;
    // The English name of a localized caption of `keys`, when exactly one has that label.
    std::optional<std::string> canonical(std::string_view label) const;
    // The localized Tools-menu path that toggles the tool.
    std::optional<std::vector<std::string>> toolToggleMenuPath(KeyboardToolToggle toggle) const;
    // The localized menu path of Reset Crop.
    std::optional<std::vector<std::string>> resetCropMenuPath() const;
    bool isToolToggleMenuPath(const std::vector<std::string>& path) const;
    bool isResetCropMenuPath(const std::vector<std::string>& path) const;
    // Whether a check-box title of the Synchronize Settings dialog is the "B&W Mix" group.
    bool matchesSyncGrayscaleMixer(std::string_view title) const;

private:
    struct Storage {
        Aliases aliases;
        Labels nativeLabels;
        Translations translations;
        std::string language;
    };
    static LightroomLabels loadCurrent(const RunningApplicationPtr& application);
    std::shared_ptr<const Storage> storage_;
};

}  // namespace kestrune
