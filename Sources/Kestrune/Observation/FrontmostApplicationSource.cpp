/*
 * Passes the question on to the shared FrontmostTracker, which also seeds FrontmostApplication.
 */
#include "Kestrune/Observation/FrontmostApplicationSource.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"

namespace kestrune {

RunningApplicationPtr FrontmostApplicationSource::application() {
    return FrontmostTracker::shared().application();
}

}  // namespace kestrune
