/*
 * Compares successive lists of recorded values and times a short emphasis when a single value
 * changed. observe() stores the values and the moment, emphasis() turns that moment into a
 * strength, and historyMoved() and edited() control when changes count again.
 */
#include "Kestrune/Widget/RecordedUpdateFeedback.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

// A new context drops the old values, so the next list serves only as a baseline.
void RecordedUpdateFeedback::align(const std::optional<Context>& given) {
    if (given == context) return;
    context = given;
    values.reset();
    updatedAt.reset();
}

void RecordedUpdateFeedback::observe(const std::vector<RecordedEditEntry>& entries, const std::optional<Context>& given,
                                     double now) {
    align(given);
    if (!context) return;
    std::map<std::string, std::string> current;
    for (const auto& entry : entries) current[entry.id] = entry.value;
    std::optional<std::map<std::string, std::string>> previous = std::move(values);
    values = current;

    if (historySuppressed) {
        updatedAt.reset();
        // Resuming takes an edit, a real difference and 0.4 s since the last undo or redo. The
        // change that ends the suppression gets no emphasis itself.
        if (resumeAfterHistory && previous && *previous != current && now - historyAt >= kHistoryResume) {
            historySuppressed = false;
            resumeAfterHistory = false;
        }
    } else if (previous && *previous != current) {
        // Both maps are sorted by id, so equal ids line up pairwise; the size test keeps
        // std::equal within `current`.
        bool sameIDs = previous->size() == current.size() &&
                       std::equal(previous->begin(), previous->end(), current.begin(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; });
        std::size_t changed = 0;
        if (sameIDs) {
            for (auto a = previous->begin(), b = current.begin(); a != previous->end(); ++a, ++b) {
                if (a->second != b->second) ++changed;
            }
        }
        if (sameIDs && changed == 1) {
            updatedAt = now;
        } else {
            updatedAt.reset();
        }
    }
    if (current.empty()) updatedAt.reset();
}

double RecordedUpdateFeedback::emphasis(const std::optional<Context>& given, double now) {
    align(given);
    if (!context || !updatedAt) return 0;
    const double elapsed = now - *updatedAt;
    if (!(elapsed >= 0)) return 0;
    // Full strength lasts until 0.18 s, 0.225 s gives 0.5, and from 0.27 s on it is 0.
    return std::clamp(1.0 - (elapsed - kFullStrength) / kFade, 0.0, 1.0);
}

void RecordedUpdateFeedback::historyMoved(double now) {
    updatedAt.reset();
    historySuppressed = true;
    resumeAfterHistory = false;
    historyAt = now;
}

void RecordedUpdateFeedback::edited() {
    if (historySuppressed) resumeAfterHistory = true;
}

void RecordedUpdateFeedback::forget() {
    context.reset();
    values.reset();
    updatedAt.reset();
}

}  // namespace kestrune
