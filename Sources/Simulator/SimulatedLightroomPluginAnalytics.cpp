// The simulated plug-in's analytics record of the copies it takes.
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Platform/Unicode.hpp"

#include "Platform/Uuid.hpp"

#include <algorithm>
#include <cctype>

namespace kestrune {

// Leaves the analytics record for one copy once the configured delay has passed; without a delay
// no record is written. startCopy calls this as it takes the copy.
void SimulatedLightroomPlugin::answerAnalytics(const std::string& nonce) {
    const auto& answer = tracking_.analyticsResult;
    if (!answer.delay) return;
    std::weak_ptr<bool> alive = alive_;
    loop_.asyncAfter(*answer.delay, [this, alive, nonce] {
        if (!alive.lock()) return;
        // Read again when the callback runs, so settings changed during the delay still count.
        const auto& result = tracking_.analyticsResult;
        std::string generation = generation_;
        if (result.generationOtherCase) generation = Unicode::asciiLowercased(generation);
        const std::string operation = result.otherOperation ? Uuid::random().string() : nonce;
        // The last line is selected_ less one, but at least 1: 5 gives 4, while 1 and 0 both give
        // 1.
        std::string text = "v1\n" + generation + "\n" + operation + "\n" + recordTime(clock_.now(), result.switches) +
                           "\n" + result.outcome + "\n" + std::to_string(std::max(selected_ - 1, 1));
        Files::writeAtomically(exchangeFile(kAnalyticsResultFile), shapeRecord(std::move(text), result.switches));
    });
}

}  // namespace kestrune
