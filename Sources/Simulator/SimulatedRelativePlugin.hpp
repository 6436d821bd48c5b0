#pragma once

#include "Platform/Files.hpp"
#include "Platform/RunLoop.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The plug-in's side of relative adjustments: it reads "Mordane.request" (action, gesture id,
// parameter) every 0.05 s and answers in "Mordane.response" (id, status, optional history
// direction); while a drag runs it reports the change so far in "Mordane.preview". How it answers
// is set per action; it can stay silent or answer for another id.
class SimulatedRelativePlugin {
public:
    static constexpr double kPollInterval = 0.05;

    struct Answer {
        std::string status;        // "ready", "done", "historyDone" or a refusal text
        std::string direction;     // third line ("undo", "redo" or none)
        double delay = 0;          // seconds before the answer is written
        bool silent = false;       // never answers
        bool otherID = false;      // answers for another gesture id
    };

    SimulatedRelativePlugin(HomeFolders home, RunLoop& loop);
    ~SimulatedRelativePlugin();

    Answer arm{"ready", "", 0, false, false};
    Answer finish{"done", "undo", 0, false, false};
    Answer history{"historyDone", "redo", 0, false, false};
    // The preview written on a "preview" request: the change and the setting's name.
    std::string previewChange = "0.35";
    std::string previewSetting = "Exposure2012";

    // Every request read, as "action id parameter".
    const std::vector<std::string>& requests() const { return requests_; }
    // The id of the last request read.
    const std::string& lastID() const { return lastID_; }

private:
    void poll();
    void answer(const Answer& answer, const std::string& id);

    HomeFolders home_;
    RunLoop& loop_;
    TimerHandle timer_;
    std::optional<std::string> lastRequest_;
    std::vector<std::string> requests_;
    std::string lastID_;
};

}  // namespace kestrune
