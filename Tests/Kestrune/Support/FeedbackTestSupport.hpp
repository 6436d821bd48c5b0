#pragma once

#include "Kestrune/Support/FeedbackDestination.hpp"

#include <optional>
#include <string>

namespace kestrune::testing {

// Points the feedback client at a test's host for the life of the object.
class ScopedFeedbackHost {
public:
    explicit ScopedFeedbackHost(std::string host = "feedback.test") { FeedbackDestination::overrideHost(std::move(host)); }
    ~ScopedFeedbackHost() { FeedbackDestination::overrideHost(std::nullopt); }
    ScopedFeedbackHost(const ScopedFeedbackHost&) = delete;
    ScopedFeedbackHost& operator=(const ScopedFeedbackHost&) = delete;
};

}  // namespace kestrune::testing
