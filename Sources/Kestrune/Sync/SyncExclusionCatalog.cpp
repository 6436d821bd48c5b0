/*
 * Parses the tab-separated catalog of setting groups and converts sets of excluded ids between
 * their stored and opened forms. The constructor first collects the rows, then builds the indexes
 * from them, since a child may stand before its parent. normalized() folds complete groups into
 * their root, expanded() opens them again, and included() subtracts the opened set from the
 * selectable ids.
 */
#include "Kestrune/Sync/SyncExclusionCatalog.hpp"


#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/Unicode.hpp"

#include <memory>

namespace kestrune {
bool SyncExclusionCatalog::Option::matches(std::string_view key) const {
    for (const auto& pattern : fields) {
        std::string_view form = pattern;
        // "Sharpen*" matches SharpenRadius but not Sharpness. A lone "*" leaves an empty prefix
        // and matches every key.
        if (!form.empty() && form.back() == '*') {
            if (key.substr(0, form.size() - 1) == form.substr(0, form.size() - 1)) return true;
        } else if (!form.empty() && form.front() == '*') {
            std::string_view suffix = form.substr(1);
            // The size test comes first because the unsigned subtraction would wrap for a key
            // shorter than the suffix.
            if (key.size() >= suffix.size() && key.substr(key.size() - suffix.size()) == suffix) return true;
        } else if (key == form) {
            return true;
        }
    }
    return false;
}

SyncExclusionCatalog::SyncExclusionCatalog(std::string_view text) {
    for (std::string_view line : Unicode::splitAtNewlines(text)) {
        if (line.empty() || line.front() == '#') continue;
        const auto columns = Unicode::split(line, '\t');
        if (columns.size() != 6) continue;
        Option option;
        option.section = std::string(columns[0]);
        option.id = std::string(columns[1]);
        option.parent = std::string(columns[2]);
        option.title = std::string(columns[3]);
        option.adobeKey = std::string(columns[4]);
        for (auto field : Unicode::split(columns[5], ',')) option.fields.emplace_back(field);
        options_.push_back(std::move(option));
    }
    for (const auto& option : options_) {
        if (option.parent.empty()) {
            roots_.push_back(option);
            rootsBySection_[option.section].push_back(option);
        } else {
            byParent_[option.parent].push_back(option);
        }
        // Later rows with the same id still stay in options_ and in the root or child lists.
        byID_.emplace(option.id, option);  // the first row of an id wins
        ids_.insert(option.id);
    }
    for (const auto& id : ids_) {
        // An id that has children is not selectable itself; its children are. This needs byParent_
        // complete, hence the separate loop.
        if (!byParent_.count(id)) selectableIDs_.insert(id);
    }
}

SyncExclusionCatalog SyncExclusionCatalog::load(const std::filesystem::path& path) {
    auto text = Files::readRegularFile(path, kMaximumFileSize);
    if (!text || !Unicode::isValidUtf8(*text)) return SyncExclusionCatalog();
    return SyncExclusionCatalog(*text);
}

const SyncExclusionCatalog& SyncExclusionCatalog::shared() {
    static SharedInstance<SyncExclusionCatalog> instance;
    return instance.get([] {
        auto path = Platform::current().mainBundle.resourcesPath() / "Kestrune.lrplugin" / kFileName;
        return std::make_shared<SyncExclusionCatalog>(load(path));
    });
}

SyncExclusionCatalog::IDs SyncExclusionCatalog::normalized(const IDs& excluded) const {
    IDs working;
    for (const auto& id : excluded) {
        if (ids_.count(id)) working.insert(id);
    }
    // With root G and children a and b, {a, b} and {G, a} both become {G}, while {a} stays.
    for (const auto& [parent, rows] : byParent_) {
        // Rows naming a parent the catalog lacks stay as they are: only catalog ids are stored.
        if (!ids_.count(parent)) continue;
        bool whole = working.count(parent) > 0;
        if (!whole) {
            whole = true;
            for (const auto& row : rows) {
                if (!working.count(row.id)) {
                    whole = false;
                    break;
                }
            }
        }
        if (!whole) continue;
        for (const auto& row : rows) working.erase(row.id);
        working.insert(parent);
    }
    return working;
}

SyncExclusionCatalog::IDs SyncExclusionCatalog::expanded(const IDs& excluded) const {
    // Starts from a full copy, so ids unknown to the catalog survive here, unlike in normalized().
    IDs result = excluded;
    for (const auto& root : roots_) {
        if (!result.count(root.id)) continue;
        auto children = byParent_.find(root.id);
        if (children == byParent_.end() || children->second.empty()) continue;
        result.erase(root.id);
        for (const auto& child : children->second) result.insert(child.id);
    }
    return result;
}

SyncExclusionCatalog::IDs SyncExclusionCatalog::included(const IDs& excluded) const {
    // Selectable ids exclude roots with children, so an unopened {G} would leave a and b included.
    IDs open = expanded(excluded);
    IDs result;
    for (const auto& id : selectableIDs_) {
        if (!open.count(id)) result.insert(id);
    }
    return result;
}

}  // namespace kestrune
