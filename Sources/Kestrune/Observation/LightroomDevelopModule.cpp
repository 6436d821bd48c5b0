/*
 * Turns the plug-in's small text record into an answer about which Lightroom module is open.
 * `currentAvailability` first looks for a live Lightroom process, then reads the generation, then
 * the record, and passes both to `DevelopModuleSnapshot::parse` with the wall-clock time. A
 * failure along that path ends in `unknown`, so callers can tell a missing answer from another
 * module being open.
 */
#include "Kestrune/Observation/LightroomDevelopModule.hpp"

#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Uuid.hpp"
#include "Platform/Unicode.hpp"

#include <cstdio>
#include <cstdlib>

namespace kestrune {

namespace {

// `module` is a view into the text given to `readModuleRecord`, so a record must not outlive that
// text; `parse` copies it into a string.
struct ModuleRecord {
    double writtenAt;
    std::string_view module;
};

// Every check of a record but its age.
std::optional<ModuleRecord> readModuleRecord(std::string_view text, std::string_view generation) {
    // The generation must be a UUID before it is compared, or an empty one could match an empty
    // second line.
    if (!Uuid::parse(generation).has_value()) return std::nullopt;
    auto parts = Unicode::splitAtLineFeeds(text);
    if (parts.size() != 4) return std::nullopt;
    if (parts[0] != "develop-module-v1") return std::nullopt;
    if (parts[1] != generation) return std::nullopt;
    auto time = Unicode::parseDecimal(parts[2]);
    if (!time) return std::nullopt;
    std::string_view module = parts[3];
    if (module.empty() || module.size() > 32) return std::nullopt;
    // Only ASCII lower-case letters pass, 1 to 32 of them: "develop" does, "Develop" and "book-2"
    // do not.
    for (char c : module) {
        if (c < 'a' || c > 'z') return std::nullopt;
    }
    return ModuleRecord{*time, module};
}

}  // namespace

std::optional<DevelopModuleSnapshot> DevelopModuleSnapshot::parse(std::string_view text, std::string_view generation,
                                                                   double now) {
    auto record = readModuleRecord(text, generation);
    if (!record || !isCurrent(record->writtenAt, now)) return std::nullopt;
    return DevelopModuleSnapshot{std::string(record->module)};
}

std::optional<double> DevelopModuleSnapshot::writtenAt(std::string_view text, std::string_view generation) {
    auto record = readModuleRecord(text, generation);
    if (!record) return std::nullopt;
    return record->writtenAt;
}

bool DevelopModuleSnapshot::isCurrent(double writtenAt, double now) {
    double age = now - writtenAt;
    // A record written at 100.0 is current from 100.0 through 104.0. At 99.9 its age is negative
    // and it fails, as it does when either time is not a number.
    return age >= 0 && age <= kMaximumAge;
}

std::optional<std::string> LightroomDevelopModule::generation(const std::filesystem::path& folder) {
    return LightroomPlugin::readGeneration(folder);
}

LightroomDevelopModule::Availability LightroomDevelopModule::currentAvailability() {
    Platform& platform = Platform::current();
    if (!platform.mainLoop.isMainThread()) {
        std::fputs("kestrune: LightroomDevelopModule::currentAvailability called off the main thread\n", stderr);
        std::abort();
    }
    bool running = false;
    for (const auto& application : LightroomClassic::runningApplications()) {
        // A listed application may already have ended, so this is stricter than
        // `LightroomClassic::isRunning`.
        if (!application->isTerminated()) running = true;
    }
    if (!running) return Availability::lightroomNotRunning;
    auto folder = platform.home.pluginExchange();
    auto current = generation(folder);
    if (!current) return Availability::unknown;
    auto text = LightroomPlugin::readRecord(folder / LightroomPlugin::kModuleFile);
    if (!text) return Availability::unknown;
    auto snapshot = DevelopModuleSnapshot::parse(*text, *current, platform.clock.now());
    if (!snapshot) return Availability::unknown;
    return snapshot->module == "develop" ? Availability::develop : Availability::otherModule;
}

std::string_view toString(LightroomDevelopModule::Availability availability) {
    switch (availability) {
    case LightroomDevelopModule::Availability::develop: return "develop";
    case LightroomDevelopModule::Availability::otherModule: return "otherModule";
    case LightroomDevelopModule::Availability::unknown: return "unknown";
    case LightroomDevelopModule::Availability::lightroomNotRunning: return "lightroomNotRunning";
    }
    return "unknown";
}

}  // namespace kestrune
