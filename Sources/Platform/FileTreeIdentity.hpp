#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::FileTreeIdentity {

// What identifies the items at `paths` and everything below them as they are now (links reported,
// never followed): each item's place, device, inode, type, size, modification and status-change
// times, and for a missing or unreadable one the error. Any write, rename, removal or addition
// below them changes it, so equal identities mean the same content. None when an item's status
// changed less than `settled` seconds ago by the system's clock: a change within the file
// system's timestamp granularity could then pass unseen.
std::optional<std::string> of(const std::vector<std::filesystem::path>& paths, double settled = 1.0);

}  // namespace kestrune::FileTreeIdentity
