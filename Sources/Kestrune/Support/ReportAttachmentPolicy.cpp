/*
 * Decides what a report may carry and words the refusals. The two extension sets say which files
 * are pictures or texts, and chooserTypes derives the file chooser's entries from them. Once a
 * file is loaded, check weighs it against those already listed.
 */
#include "Kestrune/Support/ReportAttachmentPolicy.hpp"

namespace kestrune {

std::string ReportAttachmentPolicy::message(Problem problem) {
    switch (problem) {
        case Problem::tooMany: return "You can attach up to " + std::to_string(kMaximumCount) + " files.";
        case Problem::unsupported:
            return "Only pictures (PNG, JPEG, HEIC, TIFF) and text files (.txt, .log) can be attached.";
        case Problem::tooLarge: return "That file is too large to send. Try a smaller picture or a shorter text.";
        case Problem::unreadable: return "That file could not be read.";
    }
    return "That file could not be read.";
}

// Entries are lower case and without the dot, so callers must bring an extension to that form
// first: ".JPG" is looked up as "jpg".
const std::set<std::string, std::less<>>& ReportAttachmentPolicy::pictureExtensions() {
    static const std::set<std::string, std::less<>> extensions{"png", "jpg", "jpeg", "heic", "heif", "tif", "tiff"};
    return extensions;
}

const std::set<std::string, std::less<>>& ReportAttachmentPolicy::textExtensions() {
    static const std::set<std::string, std::less<>> extensions{"txt", "log"};
    return extensions;
}

std::vector<FileContentType> ReportAttachmentPolicy::chooserTypes() {
    // The uniform type the system gives each extension.
    static const std::vector<std::pair<const char*, const char*>> known{
        {"png", "public.png"},        {"jpg", "public.jpeg"},  {"jpeg", "public.jpeg"},     {"heic", "public.heic"},
        {"heif", "public.heif"},      {"tif", "public.tiff"},  {"tiff", "public.tiff"},     {"txt", "public.plain-text"},
        {"log", "com.apple.log"},
    };
    std::vector<FileContentType> types;
    for (const auto& [extension, identifier] : known) {
        // An extension is offered only when it is in this table and in one of the sets, so a new
        // one has to be added to both.
        if (pictureExtensions().count(extension) || textExtensions().count(extension)) {
            types.push_back({identifier, {extension}});
        }
    }
    return types;
}

std::optional<ReportAttachmentPolicy::Problem> ReportAttachmentPolicy::check(const ReportAttachment& adding,
                                                                             const std::vector<ReportAttachment>& to) {
    // The count is tested first, so a full list answers tooMany even for an oversized file.
    if (to.size() >= kMaximumCount) return Problem::tooMany;
    if (adding.data.size() > kMaximumFileBytes) return Problem::tooLarge;
    // The total includes the new file, and a sum exactly at the limit still passes.
    std::size_t total = adding.data.size();
    for (const ReportAttachment& listed : to) total += listed.data.size();
    if (total > kMaximumTotalBytes) return Problem::tooLarge;
    return std::nullopt;
}

}  // namespace kestrune
