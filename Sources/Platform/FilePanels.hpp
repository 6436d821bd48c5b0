#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// A kind of file a panel offers: a content type identifier and the file name extensions it
// stands for.
struct FileContentType {
    std::string identifier;
    std::vector<std::string> extensions;
    bool operator==(const FileContentType&) const = default;

    // The property-list type, which the platform always knows.
    static FileContentType propertyList() { return {"com.apple.property-list", {"plist"}}; }
};

struct SavePanelOptions {
    std::string suggestedName;
    std::vector<FileContentType> allowedContentTypes;
    bool canCreateDirectories = false;
};

struct OpenPanelOptions {
    std::vector<FileContentType> allowedContentTypes;
    // The panel's prompt above the files; empty shows none.
    std::string message;
    bool allowsMultipleSelection = false;
    bool canChooseDirectories = false;
    bool canChooseFiles = true;
};

// Open and save panels that leave the application running while they are up: each answers
// once, on the main thread, with the chosen location (none when cancelled).
class FilePanels {
public:
    virtual ~FilePanels() = default;
    virtual void beginSave(const SavePanelOptions& options,
                           std::function<void(std::optional<std::filesystem::path>)> completion) = 0;
    virtual void beginOpen(const OpenPanelOptions& options,
                           std::function<void(std::vector<std::filesystem::path>)> completion) = 0;
};

}  // namespace kestrune
