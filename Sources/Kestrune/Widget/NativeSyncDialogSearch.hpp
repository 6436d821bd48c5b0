#pragma once

#include "Platform/AXElement.hpp"

#include <functional>
#include <string>
#include <vector>

namespace kestrune {

// The bounded breadth-first search for one of Lightroom's dialogs by its title: at most 80
// elements queued, none deeper than 8 levels below a root, and only windows, sheets, dialogs,
// groups and split groups descended into. The caller passes in how elements are compared, what
// their role is, whether their title is the one sought and what their children are; a read that
// fails makes an element count as not matching.
struct NativeSyncDialogSearch {
    static constexpr std::size_t kMaximumQueued = 80;
    static constexpr int kMaximumDescentDepth = 7;

    using Same = std::function<bool(const AXElementRef&, const AXElementRef&)>;
    using Role = std::function<std::string(const AXElementRef&)>;
    using Matches = std::function<bool(const AXElementRef&)>;
    using Children = std::function<std::vector<AXElementRef>(const AXElementRef&)>;

    static bool isDialogRole(const std::string& role);
    static bool isContainerRole(const std::string& role);

    // The first dialog found, or null.
    static AXElementRef find(const std::vector<AXElementRef>& roots, const Same& same, const Role& role,
                             const Matches& matches, const Children& children);
};

}  // namespace kestrune
