#include "Kestrune/Observation/KeyboardHostContext.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Platform.hpp"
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

Lines split(std::string_view text) { return Unicode::exactLines<kLines>(text); }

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

std::optional<double> KeyboardContextAgeStats::age(std::string_view text, double now) { return ageOf(split(text), now); }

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

std::shared_ptr<const KeyboardHostContextFileCache::Value> KeyboardHostContextFileCache::load(double uptime) {
    std::uint64_t installation = Platform::installation();
    std::lock_guard lock(lock_);
    if (installation == installation_ && stamp_ <= uptime && uptime - stamp_ < lifetime_) return value_;
    const std::filesystem::path folder = LightroomPlugin::exchangeFolder();
    std::shared_ptr<const Value> loaded;
    if (auto generation = LightroomPlugin::readGeneration(folder)) {
        if (auto text = LightroomPlugin::readRecord(folder / LightroomPlugin::kKeyboardContextFile)) {
            loaded = std::make_shared<const Value>(Value{std::move(*generation), std::move(*text)});
        }
    }
    value_ = loaded;
    stamp_ = uptime;
    installation_ = installation;
    return loaded;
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
    Lines lines = split(loaded->text);
    if (auto age = ageOf(lines, now)) KeyboardContextAgeStats::shared().note(*age);
    return contextOf(lines, loaded->generation, now, maxAge);
}

std::optional<KeyboardHostContext> KeyboardHostContext::parse(std::string_view text, std::string_view generation,
                                                              double now, double maxAge) {
    return contextOf(split(text), generation, now, maxAge);
}

}  // namespace kestrune
