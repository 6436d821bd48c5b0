#pragma once

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Simulator/SimulatedRecordSwitches.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The simulated plug-in's description of a sync it could not carry out, the JSON file
// "Kestrune.tracked-unsupported" in the plug-in exchange folder:
//   {"schema":1,"time":<Unix seconds>,"fields":[{"key":…,"before":{"kind":…[,"entries":n]},"after":{…}}]}
// `staleBy` moves the time back, `malformed` writes text that is not JSON, `oversized` pads it
// beyond 64 KiB.
class SimulatedUnsupportedPayload {
public:
    static constexpr const char* kFileName = "Kestrune.tracked-unsupported";

    struct Shape {
        std::string kind;
        std::optional<std::int64_t> entries;
    };
    struct Field {
        std::string key;
        Shape before;
        Shape after;
    };

    SimulatedUnsupportedPayload(HomeFolders home, const Clock& clock) : home_(std::move(home)), clock_(clock) {}

    void write(const std::vector<Field>& fields);
    void remove();
    std::string text(const std::vector<Field>& fields) const;
    SimulatedRecordSwitches& switches() { return switches_; }
    std::filesystem::path path() const { return home_.pluginExchange() / kFileName; }

private:
    HomeFolders home_;
    const Clock& clock_;
    SimulatedRecordSwitches switches_;
};

}  // namespace kestrune
