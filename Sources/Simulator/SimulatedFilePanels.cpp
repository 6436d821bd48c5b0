/*
 * Queues each save or open request with its completion, then tells the matching hook about it.
 * answerSave and answerOpen take the front request off their queue and run its completion. The two
 * queues are independent, so open requests never hold up save requests.
 */
#include "Simulator/SimulatedFilePanels.hpp"

namespace kestrune {

void SimulatedFilePanels::beginSave(const SavePanelOptions& options,
                                    std::function<void(std::optional<std::filesystem::path>)> completion) {
    // The request is queued before the hook runs, so a hook that calls answerSave at once finds a
    // request waiting.
    saves_.push_back(Save{options, std::move(completion)});
    if (onSave) onSave(options);
}

void SimulatedFilePanels::beginOpen(const OpenPanelOptions& options,
                                    std::function<void(std::vector<std::filesystem::path>)> completion) {
    opens_.push_back(Open{options, std::move(completion)});
    if (onOpen) onOpen(options);
}

std::optional<SavePanelOptions> SimulatedFilePanels::pendingSave() const {
    if (saves_.empty()) return std::nullopt;
    return saves_.front().options;
}

std::optional<OpenPanelOptions> SimulatedFilePanels::pendingOpen() const {
    if (opens_.empty()) return std::nullopt;
    return opens_.front().options;
}

bool SimulatedFilePanels::answerSave(std::optional<std::filesystem::path> location) {
    if (saves_.empty()) return false;
    // The request leaves the queue before its completion runs, so a completion that begins another
    // save panel neither disturbs this request nor gets answered twice.
    auto request = std::move(saves_.front());
    saves_.pop_front();
    if (request.completion) request.completion(std::move(location));
    return true;
}

bool SimulatedFilePanels::answerOpen(std::vector<std::filesystem::path> locations) {
    if (opens_.empty()) return false;
    auto request = std::move(opens_.front());
    opens_.pop_front();
    if (request.completion) request.completion(std::move(locations));
    return true;
}

}  // namespace kestrune
