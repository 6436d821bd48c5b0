#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The records that the application's Lightroom plug-in writes into the plug-in exchange
// folder, as the application reads them. The application never writes them.
struct LightroomPlugin {
    static constexpr const char* kGenerationFile = "Kestrune.tracked-generation";
    static constexpr const char* kStateFile = "Kestrune.tracked-state";
    static constexpr const char* kModuleFile = "Kestrune.tracked-module";
    static constexpr const char* kKeyboardContextFile = "Kestrune.tracked-keyboard-context";
    static constexpr const char* kVisualSelectionFile = "Kestrune.tracked-visual-selection";
    static constexpr const char* kErrorFile = "Kestrune.tracked-error";
    static constexpr const char* kNativeFile = "Kestrune.tracked-native";
    static constexpr const char* kListFile = "Kestrune.tracked-list";
    static constexpr const char* kExclusionsSchemaFile = "Kestrune.tracked-exclusions-schema";
    static constexpr const char* kAIUpdateStateFile = "Kestrune.ai-update-state";
    // Written by the application for the plug-in.
    static constexpr const char* kCommandFile = "Kestrune.command";
    static constexpr const char* kRequestFile = "Kestrune.tracked-request";
    static constexpr const char* kRecordingOptionsFile = "Kestrune.tracked-recording-options";

    // Records are a few short lines; anything larger is not one of them.
    static constexpr std::uintmax_t kMaximumRecordSize = 64 * 1024;
    // The list of recorded edits may be longer.
    static constexpr std::uintmax_t kMaximumListSize = 1024 * 1024;

    // The plug-in exchange folder of the current platform's home.
    static std::filesystem::path exchangeFolder();

    // Where a record is read from: the current platform's record cache, which asks the disk only
    // when the file changed (for the many polls), or the file itself (for a reader on a thread of
    // its own, which must not reach the platform's shared instances).
    enum class Source { recordCache, file };

    // A record's text: a regular file (a final symbolic link is not followed) of at most
    // kMaximumRecordSize bytes of valid UTF-8; none otherwise.
    static std::optional<std::string> readRecord(const std::filesystem::path& path,
                                                 std::uintmax_t maximumSize = kMaximumRecordSize,
                                                 Source source = Source::recordCache);
    // The same for the record `name` of `folder`, without making a path of the two (records are
    // read many times a second).
    static std::optional<std::string> readRecordIn(const std::filesystem::path& folder, std::string_view name,
                                                   std::uintmax_t maximumSize = kMaximumRecordSize,
                                                   Source source = Source::recordCache);

    // The plug-in's current run as every reader compares it: the whole generation file with
    // white space and line breaks trimmed from both ends; none when it cannot be read.
    static std::optional<std::string> readGeneration(const std::filesystem::path& folder,
                                                     Source source = Source::recordCache);

    // Unix seconds as the application writes them into the exchange files: the shortest decimal
    // text that reads back as the same value, always with a decimal point ("1700000000.0").
    static std::string timeText(double unixSeconds);
    // Whether a generation read untrimmed is one the application passes on: not empty, ASCII
    // letters, digits and "-" only (a line break after it fails).
    static bool isGenerationText(std::string_view text);
    // A whole number as the plug-in writes it: an optional "+" or "-", then decimal digits only,
    // within 64 bits; none for anything else (the empty text included). Unicode::parseInteger.
    static std::optional<std::int64_t> integer(std::string_view text);
};

// One record of a folder that one reader polls many times a second through the record cache: its
// path is made once, and bytes that the cache hands over again (the file did not change) are not
// checked again. One per reader; not to be shared between threads.
class LightroomPluginRecord {
public:
    LightroomPluginRecord(const std::filesystem::path& folder, std::string_view name,
                          std::uintmax_t maximumSize = LightroomPlugin::kMaximumRecordSize);

    // The record's text now, as `LightroomPlugin::readRecord` reads it; null when there is none.
    // While the file does not change the same text is given again, as the same pointer, so that
    // what a reader worked out from it can be kept as long as the pointer stays.
    std::shared_ptr<const std::string> read();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::uintmax_t maximumSize_;
    std::shared_ptr<const std::string> bytes_;  // the bytes the cache gave last
    bool valid_ = false;                        // whether they are UTF-8
};

}  // namespace kestrune
