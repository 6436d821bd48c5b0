#pragma once

#include "Platform/DispatchQueue.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// One step of a relative adjustment as the application saw it. Stored by its name.
enum class RelativeClientPhase {
    modifier,
    armAttempt,
    armBlocked,
    requestArm,
    requestPreview,
    requestFinish,
    requestHistory,
    requestFailed,
    reply,
    timeout,
    commandBusy,
    mouseDown,
    mouseAccepted,
    mouseIgnored,
    mouseFinished,
    keyInvalidated,
    tapInterrupted,
    earlyMouseBlocked,
    earlyMouseFinished,
};

const char* name(RelativeClientPhase phase);

// One row of the trace: the step, the gesture and the Command Auto Sync flags at that moment.
// Holds no message text: `session` is a gesture id or empty, `state` a protocol word or
// "unavailable".
struct RelativeClientSample {
    // Shift, Control, Option and Command.
    static constexpr std::uint64_t kModifierMask = 0x1E0000;

    double timestamp = 0;  // Unix seconds
    RelativeClientPhase phase = RelativeClientPhase::modifier;
    std::string session;
    std::string state;
    std::optional<std::uint64_t> eventModifiers;
    bool held = false;
    bool dragging = false;
    bool commandOwned = false;
    bool commandPending = false;
    bool leaseOwned = false;

    // The gesture id when it is a well-formed UUID text, else empty.
    static std::string sessionOf(const std::string& relativeID);
    // The state when it is one of the protocol's words, else "unavailable".
    static std::string stateOf(const std::string& relativeState);
    // The flags reduced to the four modifier bits.
    static std::optional<std::uint64_t> modifiersOf(std::optional<std::uint64_t> flags);
};

// The always-on record of the last 64 steps of relative adjustments, "Mordane.client-diagnostic.json"
// in the plug-in exchange folder, rewritten whole after every step off the main thread.
class RelativeClientTrace {
public:
    static constexpr const char* kFileName = "Mordane.client-diagnostic.json";
    static constexpr std::size_t kRowLimit = 64;
    static constexpr const char* kQueueLabel = "com.kestrune.relative-diagnostic";

    // Keeps the rows and writes the file, both on its own serial queue.
    class Writer {
    public:
        explicit Writer(std::filesystem::path path);
        // Returns at once; the sample is stored and the file rewritten on the queue.
        void enqueue(RelativeClientSample sample);
        const std::filesystem::path& path() const { return path_; }

        // Adds a sample to `rows` (a Command hold that keeps ticks busy adds one row, not one a
        // tick) and keeps the last 64; false when the sample was dropped.
        static bool store(std::vector<RelativeClientSample>& rows, RelativeClientSample sample);
        // The file's JSON: {"schema":1,"samples":[…]}, oldest first.
        static std::string encode(const std::vector<RelativeClientSample>& rows);

    private:
        struct State {
            std::vector<RelativeClientSample> rows;  // on the queue only
        };
        std::filesystem::path path_;
        std::shared_ptr<DispatchQueue> queue_;
        std::shared_ptr<State> state_ = std::make_shared<State>();
    };

    // The one trace of the process, writing under the session's plug-in exchange folder.
    static RelativeClientTrace& shared();
    explicit RelativeClientTrace(std::filesystem::path path) : writer_(std::move(path)) {}
    Writer& writer() { return writer_; }

private:
    Writer writer_;
};

}  // namespace kestrune
