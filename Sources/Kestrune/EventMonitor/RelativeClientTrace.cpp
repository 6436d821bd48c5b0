/*
 * Keeps a short, bounded record of gesture steps and writes it as JSON for diagnosis. A sample
 * passed to enqueue moves to a serial queue, where store adds or drops it, encode turns the
 * remaining rows into text and the file is replaced as a whole. The rows are touched only on that
 * queue, so they need no lock. The static helpers of the sample reduce an id, a state and event
 * flags to forms that carry no message text.
 */
#include "Kestrune/EventMonitor/RelativeClientTrace.hpp"

#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/Uuid.hpp"

#include <nlohmann/json.hpp>

#include <array>

namespace kestrune {

// These words go into the file, so changing one changes its format. The switch has no default,
// which lets a compiler warn about a phase that was added without a word.
const char* name(RelativeClientPhase phase) {
    switch (phase) {
    case RelativeClientPhase::modifier: return "modifier";
    case RelativeClientPhase::armAttempt: return "armAttempt";
    case RelativeClientPhase::armBlocked: return "armBlocked";
    case RelativeClientPhase::requestArm: return "requestArm";
    case RelativeClientPhase::requestPreview: return "requestPreview";
    case RelativeClientPhase::requestFinish: return "requestFinish";
    case RelativeClientPhase::requestHistory: return "requestHistory";
    case RelativeClientPhase::requestFailed: return "requestFailed";
    case RelativeClientPhase::reply: return "reply";
    case RelativeClientPhase::timeout: return "timeout";
    case RelativeClientPhase::commandBusy: return "commandBusy";
    case RelativeClientPhase::mouseDown: return "mouseDown";
    case RelativeClientPhase::mouseAccepted: return "mouseAccepted";
    case RelativeClientPhase::mouseIgnored: return "mouseIgnored";
    case RelativeClientPhase::mouseFinished: return "mouseFinished";
    case RelativeClientPhase::keyInvalidated: return "keyInvalidated";
    case RelativeClientPhase::tapInterrupted: return "tapInterrupted";
    case RelativeClientPhase::earlyMouseBlocked: return "earlyMouseBlocked";
    case RelativeClientPhase::earlyMouseFinished: return "earlyMouseFinished";
    }
    return "modifier";
}

std::string RelativeClientSample::sessionOf(const std::string& relativeID) {
    return Uuid::parse(relativeID) ? relativeID : std::string();
}

// The state can also hold a message for the user: "Select at least two photos" becomes
// "unavailable". A new protocol word must be added here, and the array size raised, or it is
// recorded that way too.
std::string RelativeClientSample::stateOf(const std::string& relativeState) {
    static constexpr std::array<const char*, 7> kWords = {"idle",  "preparing", "suspendingAutoSync", "applying",
                                                          "ready", "done",      "historyDone"};
    for (const char* word : kWords) {
        if (relativeState == word) return relativeState;
    }
    return "unavailable";
}

// Flags of 0x40101 become 0x40000. Absent flags stay absent, so a step without an event differs
// from one with no modifier down.
std::optional<std::uint64_t> RelativeClientSample::modifiersOf(std::optional<std::uint64_t> flags) {
    if (!flags) return std::nullopt;
    return *flags & kModifierMask;
}

RelativeClientTrace::Writer::Writer(std::filesystem::path path)
    : path_(std::move(path)), queue_(Platform::current().queues.makeSerial(kQueueLabel)) {}

void RelativeClientTrace::Writer::enqueue(RelativeClientSample sample) {
    // Captures the shared rows and a copy of the path instead of this, so a block still queued
    // stays valid after the Writer is gone.
    queue_->async([state = state_, path = path_, sample = std::move(sample)]() mutable {
        if (!store(state->rows, std::move(sample))) return;
        // A missing folder or a failed write loses only this update: the next sample writes all
        // the rows again.
        Files::writeTrace(path, encode(state->rows));
    });
}

// Only the last row is compared, and without its timestamp: busy, busy, reply, busy leaves three
// rows, and the first busy row keeps its time. A change of session, state or commandPending starts
// a new row.
bool RelativeClientTrace::Writer::store(std::vector<RelativeClientSample>& rows, RelativeClientSample sample) {
    if (sample.phase == RelativeClientPhase::commandBusy && !rows.empty()) {
        const auto& last = rows.back();
        if (last.phase == RelativeClientPhase::commandBusy && last.session == sample.session && last.state == sample.state &&
            last.commandPending == sample.commandPending) {
            return false;
        }
    }
    rows.push_back(std::move(sample));
    // With 65 rows this removes the oldest one.
    if (rows.size() > kRowLimit) rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(kRowLimit));
    return true;
}

std::string RelativeClientTrace::Writer::encode(const std::vector<RelativeClientSample>& rows) {
    nlohmann::json samples = nlohmann::json::array();
    for (const auto& row : rows) {
        nlohmann::json object = {
            {"timestamp", row.timestamp},
            {"phase", name(row.phase)},
            {"session", row.session},
            {"state", row.state},
            {"held", row.held},
            {"dragging", row.dragging},
            {"commandOwned", row.commandOwned},
            {"commandPending", row.commandPending},
            {"leaseOwned", row.leaseOwned},
        };
        // Left out, not written as null, when the step had no event flags.
        if (row.eventModifiers) object["eventModifiers"] = *row.eventModifiers;
        samples.push_back(std::move(object));
    }
    const nlohmann::json file = {{"schema", 1}, {"samples", std::move(samples)}};
    // An indent of -1 gives a single line. The replace handler substitutes invalid UTF-8, where
    // the default would throw on the queue.
    return file.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

RelativeClientTrace& RelativeClientTrace::shared() {
    static SharedInstance<RelativeClientTrace> instance;
    return instance.get([] {
        return std::make_shared<RelativeClientTrace>(Platform::current().home.pluginExchange() / kFileName);
    });
}

}  // namespace kestrune
