#pragma once

#include "Platform/FilePanels.hpp"

#include <deque>
#include <functional>
#include <optional>

namespace kestrune {

// Open and save panels of the simulated session: each request waits, the application running
// on, until the test (or a live view) answers it. Requests are answered oldest first.
class SimulatedFilePanels final : public FilePanels {
public:
    void beginSave(const SavePanelOptions& options,
                   std::function<void(std::optional<std::filesystem::path>)> completion) override;
    void beginOpen(const OpenPanelOptions& options,
                   std::function<void(std::vector<std::filesystem::path>)> completion) override;

    // The oldest waiting request of each kind, if any.
    std::optional<SavePanelOptions> pendingSave() const;
    std::optional<OpenPanelOptions> pendingOpen() const;
    // Answers the oldest waiting request: a location confirms, none cancels. False when none waits.
    bool answerSave(std::optional<std::filesystem::path> location);
    bool answerOpen(std::vector<std::filesystem::path> locations);

    // A live view that shows the panels itself; it answers through answerSave and answerOpen.
    std::function<void(const SavePanelOptions&)> onSave;
    std::function<void(const OpenPanelOptions&)> onOpen;

private:
    struct Save {
        SavePanelOptions options;
        std::function<void(std::optional<std::filesystem::path>)> completion;
    };
    struct Open {
        OpenPanelOptions options;
        std::function<void(std::vector<std::filesystem::path>)> completion;
    };
    std::deque<Save> saves_;
    std::deque<Open> opens_;
};

}  // namespace kestrune
