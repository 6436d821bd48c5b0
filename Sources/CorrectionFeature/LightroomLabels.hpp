#pragma once

#include "Platform/Workspace.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::correction {

// Lightroom's interface texts in the language it runs in, as the correction library reads them
// from "TranslatedStrings.txt" in Lightroom's bundle: by resource key (without "$$$/"), with the
// chosen localization. The application reads the same files with a reader of its own; the
// libraries never call the application, so this one is separate.
//
// The label of a key whose English text is E: E when `language` is exactly "en"; otherwise the
// translation, and no label at all when it is missing (no English fall-back).
struct LightroomLabels {
    static constexpr const char* kBundleIdentifier = "com.adobe.LightroomClassicCC7";
    static constexpr double kProcessCheckInterval = 0.5;

    // Whether `application` is Lightroom (its bundle identifier is kBundleIdentifier).
    static bool isLightroom(const RunningApplicationPtr& application);
    // Whether the bundle identifier is kBundleIdentifier (none is not).
    static bool isLightroomIdentifier(const std::optional<std::string>& bundleIdentifier);

    std::map<std::string, std::string, std::less<>> translations;
    std::string language = "en";  // the localization, "en", or "unavailable" without a bundle

    // The labels of the running Lightroom, or of the installed one when none runs: loaded once per
    // Lightroom process, with processes looked at no more often than every 0.5 s (wall clock).
    // Any thread.
    static LightroomLabels current();
    // The same labels, shared rather than copied: a translation table holds thousands of texts, and
    // the readiness probe takes the labels with each of its requests. Loaded labels never change.
    static std::shared_ptr<const LightroomLabels> currentShared();
    // The resource table of one "TranslatedStrings.txt".
    static std::map<std::string, std::string, std::less<>> parse(std::string_view text);
    // A title's comparison form: zero-width spaces and byte-order marks gone, white space
    // collapsed, ASCII and full-width colons and spaces trimmed at both ends, lower-cased.
    static std::string normalize(std::string_view title);

    // The label of `key`, or none.
    std::optional<std::string> label(std::string_view key, std::string_view english) const;
    // Whether `title` is the label of `key` (equal comparison forms, "&" removed from both when
    // `withoutAmpersands`).
    bool matches(std::string_view title, std::string_view key, std::string_view english,
                 bool withoutAmpersands = false) const;

private:
    static LightroomLabels loadCurrent(const RunningApplicationPtr& application);
};

}  // namespace kestrune::correction
