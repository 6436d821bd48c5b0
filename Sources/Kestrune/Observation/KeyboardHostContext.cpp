#include "Kestrune/Observation/KeyboardHostContext.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/Uuid.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <array>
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

namespace {

// How often a folder that could not be watched (not there yet) is tried again.
constexpr double kWatchRetry = 1.0;

}  // namespace

KeyboardHostContextFileCache::KeyboardHostContextFileCache(const Clock& clock, std::filesystem::path folder, Reader read,
                                                           WatchStarter startWatch)
    : clock_(clock), folder_(std::move(folder)), read_(std::move(read)), startWatch_(std::move(startWatch)) {}

KeyboardHostContextFileCache::~KeyboardHostContextFileCache() {
    std::lock_guard lock(lock_);
    watch_.reset();
}

std::shared_ptr<const KeyboardHostContextFileCache::Value> KeyboardHostContextFileCache::readFiles(
    const std::filesystem::path& folder) {
    using Source = LightroomPlugin::Source;
    if (auto generation = LightroomPlugin::readGeneration(folder, Source::file)) {
        if (auto text = LightroomPlugin::readRecord(folder / LightroomPlugin::kKeyboardContextFile,
                                                    LightroomPlugin::kMaximumRecordSize, Source::file)) {
            return std::make_shared<const Value>(Value{std::move(*generation), std::move(*text)});
        }
    }
    return nullptr;
}

void KeyboardHostContextFileCache::watch(double uptime) {
    if (uptime < nextWatchAttempt_) return;
    nextWatchAttempt_ = uptime + kWatchRetry;
    watch_ = startWatch_(folder_, [this](const FolderChanges::Report& report) {
        const bool concerned = report.everything ||
                               std::any_of(report.entries.begin(), report.entries.end(), [](const std::string& name) {
                                   return name == LightroomPlugin::kGenerationFile ||
                                          name == LightroomPlugin::kKeyboardContextFile;
                               });
        if (!concerned) return;
        auto prepared = std::make_shared<const Prepared>(Prepared{read_(folder_), clock_.uptime()});
        std::lock_guard guard(preparedLock_);
        prepared_ = std::move(prepared);
    });
}

std::shared_ptr<const KeyboardHostContextFileCache::Prepared> KeyboardHostContextFileCache::prepared(
    std::optional<std::uint64_t> epoch, double uptime) {
    if (!watch_ || !epoch) return nullptr;
    std::shared_ptr<const Prepared> taken;
    {
        std::lock_guard guard(preparedLock_);
        taken = prepared_;
    }
    // Taken while the watch is still where it was found settled: once it has begun on a report,
    // what was prepared before may lack that change.
    if (!taken || watch_->epoch() != *epoch) return nullptr;
    if (uptime - taken->loadedAt >= kPreparedLifetime) return nullptr;
    return taken;
}

std::shared_ptr<const KeyboardHostContextFileCache::Value> KeyboardHostContextFileCache::load(double uptime) {
    std::optional<std::uint64_t> epoch;
    const FolderWatch* watched = nullptr;
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(lock_);
        if (stamp_ <= uptime && uptime - stamp_ < lifetime_) return value_;
        // A watch that lost its folder (removed, renamed) is made again once the folder is there.
        if (watch_ && watch_->lost()) watch_.reset();
        if (!watch_) watch(uptime);
        watched = watch_.get();
        epoch = watch_ ? watch_->settled() : std::nullopt;
        if (auto ready = prepared(epoch, uptime)) {
            value_ = ready->value;
            stamp_ = uptime;
            storedTicket_ = ++tickets_;
            return value_;
        }
        ++fileLoads_;
        ticket = ++tickets_;
    }
    // Read with no lock held: a load elsewhere, from the event tap's callback, never waits for it.
    auto value = read_(folder_);
    std::lock_guard lock(lock_);
    // A load begun after this one and already stored holds the files as they are at least as
    // recently.
    if (ticket < storedTicket_) return value;
    value_ = value;
    stamp_ = uptime;
    storedTicket_ = ticket;
    // Read while the watch had nothing to handle: the read is as good as the watch's own, as long
    // as its thread has not begun on a change since (it stores under the same lock).
    if (epoch && watch_ && watch_.get() == watched) {
        auto kept = std::make_shared<const Prepared>(Prepared{value, uptime});
        std::lock_guard guard(preparedLock_);
        if (watch_->epoch() == *epoch) prepared_ = std::move(kept);
    }
    return value;
}

bool KeyboardHostContextFileCache::watchHoldsTheFiles() {
    std::lock_guard lock(lock_);
    return prepared(watch_ ? watch_->settled() : std::nullopt, clock_.uptime()) != nullptr;
}

std::int64_t KeyboardHostContextFileCache::fileLoads() const {
    std::lock_guard lock(lock_);
    return fileLoads_;
}

KeyboardHostContextFileCache& KeyboardHostContext::files() {
    static SharedInstance<KeyboardHostContextFileCache> instance;
    return instance.get([] {
        return std::make_shared<KeyboardHostContextFileCache>(Platform::current().clock, LightroomPlugin::exchangeFolder());
    });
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
