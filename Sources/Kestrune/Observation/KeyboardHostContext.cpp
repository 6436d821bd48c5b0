#include "Kestrune/Observation/KeyboardHostContext.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Uuid.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestrune {
namespace {

constexpr std::string_view kTag = "keyboard-context-v1";
constexpr std::size_t kLines = 5;

// The record's five lines, split at "\n" without allocating; none for any other number of lines.
using Lines = std::optional<std::array<std::string_view, kLines>>;

std::optional<double> ageOf(const Lines& lines, double now) {
    if (!lines) return std::nullopt;
    auto time = Unicode::parseDecimal((*lines)[2]);
    if (!time) return std::nullopt;
    return std::max(0.0, now - *time);
}

std::optional<KeyboardHostContext> contextOf(const Lines& lines, std::string_view generation, double now,
                                             double maxAge) {
    if (!lines) return std::nullopt;
    if ((*lines)[0] != kTag) return std::nullopt;
    if ((*lines)[1] != generation) return std::nullopt;
    if (!Uuid::parse(generation).has_value()) return std::nullopt;
    auto time = Unicode::parseDecimal((*lines)[2]);
    if (!time) return std::nullopt;
    if (maxAge < 0) {
        std::fputs("kestrune: KeyboardHostContext window must not be negative\n", stderr);
        std::abort();
    }
    double age = now - *time;
    if (!(age >= 0 && age <= maxAge)) return std::nullopt;
    return KeyboardHostContext{std::string((*lines)[3]), std::string((*lines)[4])};
}

}  // namespace

KeyboardContextAgeStats& KeyboardContextAgeStats::shared() {
    static KeyboardContextAgeStats instance;
    return instance;
}

std::optional<double> KeyboardContextAgeStats::age(std::string_view text, double now) { return ageOf(Unicode::exactLines<kLines>(text), now); }

void KeyboardContextAgeStats::note(double age) {
    std::lock_guard lock(lock_);
    value_.reads += 1;
    if (age > 1) value_.overOneSecond += 1;
    if (age > 4) value_.overStallLimit += 1;
    value_.worstSeconds = std::max(value_.worstSeconds, age);
}

void KeyboardContextAgeStats::noteMissing() {
    std::lock_guard lock(lock_);
    value_.missing += 1;
}

KeyboardContextAgeStats::Snapshot KeyboardContextAgeStats::value() const {
    std::lock_guard lock(lock_);
    return value_;
}

struct KeyboardHostContextFileCache::Prepared {
    std::shared_ptr<const Value> value;
    std::chrono::steady_clock::time_point loadedAt;
};

namespace {

// A prepared load is trusted this long: a change the folder watch cannot see shows after it.
constexpr auto kPreparedLifetime = std::chrono::seconds(1);
// How often a folder that could not be watched (not there yet) is tried again.
constexpr double kWatchRetry = 1.0;

std::optional<std::string> readText(const std::filesystem::path& path) {
    auto bytes = Files::readRegularFile(path, LightroomPlugin::kMaximumRecordSize);
    if (!bytes || !Unicode::isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}

}  // namespace

KeyboardHostContextFileCache::~KeyboardHostContextFileCache() = default;

std::shared_ptr<const KeyboardHostContextFileCache::Value> KeyboardHostContextFileCache::readFiles(
    const std::filesystem::path& folder) {
    if (auto generation = LightroomPlugin::readGeneration(folder)) {
        if (auto text = LightroomPlugin::readRecord(folder / LightroomPlugin::kKeyboardContextFile)) {
            return std::make_shared<const Value>(Value{std::move(*generation), std::move(*text)});
        }
    }
    return nullptr;
}

void KeyboardHostContextFileCache::watch(const std::filesystem::path& folder, double uptime) {
    if (uptime < nextWatchAttempt_) return;
    nextWatchAttempt_ = uptime + kWatchRetry;
    // The thread reads the files itself, past the record cache (which belongs to one platform).
    watch_ = FolderWatchThread::start(folder, [this, folder](const FolderChanges::Report& report) {
        const bool concerned = report.everything ||
                               std::any_of(report.entries.begin(), report.entries.end(), [](const std::string& name) {
                                   return name == LightroomPlugin::kGenerationFile ||
                                          name == LightroomPlugin::kKeyboardContextFile;
                               });
        if (!concerned) return;
        std::shared_ptr<const Value> loaded;
        if (auto generation = readText(folder / LightroomPlugin::kGenerationFile)) {
            if (auto text = readText(folder / LightroomPlugin::kKeyboardContextFile)) {
                loaded = std::make_shared<const Value>(Value{Unicode::trimmed(*generation), std::move(*text)});
            }
        }
        auto prepared = std::make_shared<const Prepared>(Prepared{std::move(loaded), std::chrono::steady_clock::now()});
        std::lock_guard guard(preparedLock_);
        prepared_ = std::move(prepared);
    });
}

std::shared_ptr<const KeyboardHostContextFileCache::Prepared> KeyboardHostContextFileCache::prepared() {
    if (!watch_) return nullptr;
    const auto epoch = watch_->settled();
    if (!epoch) return nullptr;
    std::shared_ptr<const Prepared> taken;
    {
        std::lock_guard guard(preparedLock_);
        taken = prepared_;
    }
    if (!taken || watch_->epoch() != *epoch) return nullptr;
    if (std::chrono::steady_clock::now() - taken->loadedAt >= kPreparedLifetime) return nullptr;
    return taken;
}

std::shared_ptr<const KeyboardHostContextFileCache::Value> KeyboardHostContextFileCache::load(double uptime) {
    std::uint64_t installation = Platform::installation();
    std::lock_guard lock(lock_);
    if (installation == installation_ && stamp_ <= uptime && uptime - stamp_ < lifetime_) return value_;
    const std::filesystem::path folder = LightroomPlugin::exchangeFolder();
    if (installation != watchedInstallation_ || folder != watchedFolder_) {
        watch_.reset();
        {
            std::lock_guard guard(preparedLock_);
            prepared_.reset();
        }
        watchedFolder_ = folder;
        watchedInstallation_ = installation;
        nextWatchAttempt_ = -std::numeric_limits<double>::infinity();
    }
    // A watch that lost its folder (removed, renamed) is made again once the folder is there.
    if (watch_ && watch_->lost()) watch_.reset();
    if (!watch_) watch(folder, uptime);
    if (auto ready = prepared()) {
        value_ = ready->value;
    } else {
        value_ = readFiles(folder);
        ++fileLoads_;
    }
    stamp_ = uptime;
    installation_ = installation;
    return value_;
}

bool KeyboardHostContextFileCache::watchHoldsTheFiles() {
    std::lock_guard lock(lock_);
    return installation_ == Platform::installation() && prepared() != nullptr;
}

std::int64_t KeyboardHostContextFileCache::fileLoads() const {
    std::lock_guard lock(lock_);
    return fileLoads_;
}

KeyboardHostContextFileCache& KeyboardHostContext::files() {
    static KeyboardHostContextFileCache instance;
    return instance;
}

std::optional<KeyboardHostContext> KeyboardHostContext::read(double maxAge) {
    Platform& platform = Platform::current();
    auto loaded = files().load(platform.clock.uptime());
    if (!loaded) {
        KeyboardContextAgeStats::shared().noteMissing();
        return std::nullopt;
    }
    double now = platform.clock.now();
    Lines lines = Unicode::exactLines<kLines>(loaded->text);
    if (auto age = ageOf(lines, now)) KeyboardContextAgeStats::shared().note(*age);
    return contextOf(lines, loaded->generation, now, maxAge);
}

std::optional<KeyboardHostContext> KeyboardHostContext::parse(std::string_view text, std::string_view generation,
                                                              double now, double maxAge) {
    return contextOf(Unicode::exactLines<kLines>(text), generation, now, maxAge);
}

}  // namespace kestrune
