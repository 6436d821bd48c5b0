/*
 * Collects the privacy questions still to ask and walks an index along them until it equals their
 * number.
 */
#include "Kestrune/Analytics/ConsentFlow.hpp"

namespace kestrune {

ConsentFlow::ConsentFlow(bool analyticsNeeded, bool errorReportsNeeded) {
    if (analyticsNeeded) steps.push_back(Step::analytics);
    if (errorReportsNeeded) steps.push_back(Step::errorReports);
}

std::optional<ConsentFlow::Step> ConsentFlow::current() const {
    if (index < steps.size()) return steps[index];
    return std::nullopt;
}

void ConsentFlow::advance() {
    // The guard stops index at steps.size(), where current() returns none and caption() is empty,
    // so further calls change nothing.
    if (index < steps.size()) ++index;
}

std::string ConsentFlow::caption() const {
    if (steps.size() < 2 || !current()) return {};
    return std::to_string(index + 1) + " / " + std::to_string(steps.size());
}

const char* ConsentFlow::title(Step step) {
    return step == Step::analytics ? "Usage analytics" : "Error Reports";
}

}  // namespace kestrune
