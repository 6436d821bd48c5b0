/*
 * Answers ascending when both sides are the installed build, and leaves other pairs to the
 * standard comparator.
 */
#include "Kestrune/Updates/ChannelSwitchVersionComparator.hpp"

namespace kestrune {

VersionOrder ChannelSwitchVersionComparator::compare(const std::string& a, const std::string& b) const {
    if (a == installedBuild && b == installedBuild) return VersionOrder::ascending;
    return StandardVersionComparator().compare(a, b);
}

}  // namespace kestrune
