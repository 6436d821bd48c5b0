#pragma once

#include "Platform/UpdateFramework.hpp"

#include <string>

namespace kestrune {

// The comparison handed to the update framework while the user switches the installed build to the
// other channel: the installed build compared with itself counts as older, so the other channel's
// build of the same version is offered; everything else compares as the framework's standard way.
class ChannelSwitchVersionComparator final : public VersionComparator {
public:
    explicit ChannelSwitchVersionComparator(std::string installedBuild) : installedBuild(std::move(installedBuild)) {}
    VersionOrder compare(const std::string& a, const std::string& b) const override;

    const std::string installedBuild;
};

}  // namespace kestrune
