#pragma once

#include "Platform/Uuid.hpp"

#include <cstdint>
#include <string>

namespace kestrune {

// One file attached to a problem report: a text file's bytes as they are, or a picture redrawn as
// a new JPEG.
struct ReportAttachment {
    Uuid id;           // new for every loaded file; names its row in the form
    std::string name;  // a text file's own name; a picture's name without extension + ".jpg"
    std::string mime;  // "text/plain" or "image/jpeg"
    std::string data;

    bool operator==(const ReportAttachment&) const = default;

    // The length of `data` in the file style of a byte count: "Zero KB", "512 bytes", "34 KB", "1.2 MB".
    std::string sizeText() const;
    static std::string sizeText(std::uint64_t bytes);
};

}  // namespace kestrune
