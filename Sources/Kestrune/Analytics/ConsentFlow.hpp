#pragma once

#include "CorrectionCore/PublishedIfChanged.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The privacy questions still to ask at this launch, always usage analytics first and error
// reports second, and how far the user got.
struct ConsentFlow {
    enum class Step { analytics, errorReports };

    std::vector<Step> steps;
    std::size_t index = 0;  // never beyond the number of steps; equal to it when finished

    ConsentFlow() = default;
    ConsentFlow(bool analyticsNeeded, bool errorReportsNeeded);

    bool operator==(const ConsentFlow&) const = default;

    // The step being asked, or none once every step is answered.
    std::optional<Step> current() const;
    // Moves to the next step (or to the end); nothing once finished.
    void advance();
    // "1 / 2" while a flow of more than one step asks; empty otherwise.
    std::string caption() const;

    // The window's title while the step is asked: "Usage analytics" or "Error Reports".
    static const char* title(Step step);
};

// The flow a consent window shows; the window redraws on every change.
class ConsentFlowModel final : public ObservableObject {
public:
    explicit ConsentFlowModel(ConsentFlow initial) : flow(*this, std::move(initial)) {}
    PublishedIfChanged<ConsentFlow> flow;
};

}  // namespace kestrune
