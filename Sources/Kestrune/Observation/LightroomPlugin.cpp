/*
 * Turns the plug-in's exchange records into size-limited, valid UTF-8 text and tests or formats
 * the small values they carry. Both static readers end in one helper, which takes the bytes from
 * the shared snapshot cache or straight from the file. LightroomPluginRecord polls that same cache
 * but remembers the last pointer it was given, so an unchanged file costs no second UTF-8 check.
 */
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "CorrectionCore/ExchangeText.hpp"

#include "Platform/FileSnapshotCache.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/Unicode.hpp"

namespace kestrune {

std::filesystem::path LightroomPlugin::exchangeFolder() { return Platform::current().home.pluginExchange(); }

namespace {

// The records are polled by several services many times a second and change far less often.
FileSnapshotCache& recordCache() {
    static SharedInstance<FileSnapshotCache> instance;
    return instance.get([] { return std::make_shared<FileSnapshotCache>(); });
}

std::optional<std::string> record(const std::string& path, std::uintmax_t maximumSize,
                                  LightroomPlugin::Source source) {
    std::optional<std::string> bytes;
    if (source == LightroomPlugin::Source::file) {
        bytes = Files::readRegularFile(path, maximumSize);
    } else if (auto cached = recordCache().read(path, maximumSize)) {
        bytes = *cached;
    }
    // Bytes that are not UTF-8 count as no record, so callers can split and compare the text
    // without checking it again.
    if (!bytes || !Unicode::isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}

std::string pathIn(const std::filesystem::path& folder, std::string_view name) {
    std::string path = folder.native();
    // The folders "/a/b" and "/a/b/" both give "/a/b/x" for the name "x". An empty folder gives
    // the bare name.
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

}  // namespace

std::optional<std::string> LightroomPlugin::readRecord(const std::filesystem::path& path, std::uintmax_t maximumSize,
                                                       Source source) {
    return record(path.native(), maximumSize, source);
}

std::optional<std::string> LightroomPlugin::readRecordIn(const std::filesystem::path& folder, std::string_view name,
                                                         std::uintmax_t maximumSize, Source source) {
    return record(pathIn(folder, name), maximumSize, source);
}

LightroomPluginRecord::LightroomPluginRecord(const std::filesystem::path& folder, std::string_view name,
                                             std::uintmax_t maximumSize)
    : path_(pathIn(folder, name)), maximumSize_(maximumSize) {}

std::shared_ptr<const std::string> LightroomPluginRecord::read() {
    auto bytes = recordCache().read(path_, maximumSize_);
    // This compares pointers, not text. bytes_ and valid_ must change together, or valid_ would
    // describe earlier bytes; a record that disappears arrives as null and makes valid_ false.
    if (bytes != bytes_) {
        valid_ = bytes && Unicode::isValidUtf8(*bytes);
        bytes_ = std::move(bytes);
    }
    return valid_ ? bytes_ : nullptr;
}

std::string LightroomPlugin::timeText(double unixSeconds) {
    std::string text = ExchangeText::shortest(unixSeconds);
    // 1700000000 has no point in its shortest form and becomes "1700000000.0", while 1700000000.25
    // keeps its own.
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

bool LightroomPlugin::isGenerationText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '-') return false;
    }
    return true;
}

std::optional<std::string> LightroomPlugin::readGeneration(const std::filesystem::path& folder, Source source) {
    auto text = readRecordIn(folder, kGenerationFile, kMaximumRecordSize, source);
    if (!text) return std::nullopt;
    // A file of nothing but white space gives an empty text here, which differs from the none of
    // an unreadable file.
    return Unicode::trimmed(*text);
}

std::optional<std::int64_t> LightroomPlugin::integer(std::string_view text) { return Unicode::parseInteger(text); }

}  // namespace kestrune
