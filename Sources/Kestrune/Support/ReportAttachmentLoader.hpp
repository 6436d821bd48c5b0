#pragma once

#include "Kestrune/Support/ReportAttachment.hpp"
#include "Kestrune/Support/ReportAttachmentPolicy.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace kestrune {

// Turns a chosen file into an attachment: a text file is taken byte for byte when it is UTF-8
// without zero bytes; a picture is redrawn at a bounded size as a new JPEG, so that of a picture
// file only its pixels and its name reach the report. Runs on the caller's thread; throws nothing.
struct ReportAttachmentLoader {
    using Result = std::variant<ReportAttachment, ReportAttachmentPolicy::Problem>;
    static Result load(const std::filesystem::path& file);

    // The first picture of the file, read scaled so that neither side exceeds `maxSide` (aspect
    // kept), upright as its orientation says, encoded as JPEG at `quality` (0 to 1) with no
    // metadata. None when the file is not a regular file or does not decode.
    static std::optional<std::string> shrunkJPEG(const std::filesystem::path& at, int maxSide, double quality);
};

}  // namespace kestrune
