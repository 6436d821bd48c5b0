#include "Kestrune/Observation/KeyboardHostContext.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Platform.hpp"
#include "Platform/UUID.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestrune {
namespace {

constexpr std::string_view kTag = "keyboard-context-v1";

}  // namespace

KeyboardContextAgeStats& KeyboardContextAgeStats::shared() {
    static KeyboardContextAgeStats instance;
    return instance;
}

std::optional<double> KeyboardContextAgeStats::age(std::string_view text, double now) {
    auto parts = LightroomPlugin::lines(text);
    if (parts.size() != 5) return std::nullopt;
    auto time = Unicode::parseDecimal(parts[2]);
    if (!time) return std::nullopt;
    return std::max(0.0, now - *time);
}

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

std::shared_ptr<const KeyboardHostContextFileCache::Value> KeyboardHostContextFileCache::load(
    double uptime, const std::filesystem::path& folder) {
    std::uint64_t installation = Platform::installation();
    std::lock_guard lock(lock_);
    bool sameSource = installation == installation_ && folder == folder_;
    if (sameSource && stamp_ <= uptime && uptime - stamp_ < lifetime_) return value_;
    std::shared_ptr<const Value> loaded;
    if (auto generation = LightroomPlugin::readGeneration(folder)) {
        if (auto text = LightroomPlugin::readRecord(folder / LightroomPlugin::kKeyboardContextFile)) {
            loaded = std::make_shared<const Value>(Value{std::move(*generation), std::move(*text)});
        }
    }
    value_ = loaded;
    stamp_ = uptime;
    installation_ = installation;
    folder_ = folder;
    return loaded;
}

KeyboardHostContextFileCache& KeyboardHostContext::files() {
    static KeyboardHostContextFileCache instance;
    return instance;
}

std::optional<KeyboardHostContext> KeyboardHostContext::read(double maxAge) {
    Platform& platform = Platform::current();
    auto loaded = files().load(platform.clock.uptime(), platform.home.pluginExchange());
    if (!loaded) {
        KeyboardContextAgeStats::shared().noteMissing();
        return std::nullopt;
    }
    double now = platform.clock.now();
    if (auto age = KeyboardContextAgeStats::age(loaded->text, now)) KeyboardContextAgeStats::shared().note(*age);
    return parse(loaded->text, loaded->generation, now, maxAge);
}

std::optional<KeyboardHostContext> KeyboardHostContext::parse(std::string_view text, std::string_view generation,
                                                              double now, double maxAge) {
    auto parts = LightroomPlugin::lines(text);
    if (parts.size() != 5) return std::nullopt;
    if (parts[0] != kTag) return std::nullopt;
    if (parts[1] != generation) return std::nullopt;
    if (!UUID::isValid(generation)) return std::nullopt;
    auto time = Unicode::parseDecimal(parts[2]);
    if (!time) return std::nullopt;
    if (maxAge < 0) {
        std::fputs("kestrune: KeyboardHostContext window must not be negative\n", stderr);
        std::abort();
    }
    double age = now - *time;
    if (!(age >= 0 && age <= maxAge)) return std::nullopt;
    return KeyboardHostContext{std::string(parts[3]), std::string(parts[4])};
}

}  // namespace kestrune
