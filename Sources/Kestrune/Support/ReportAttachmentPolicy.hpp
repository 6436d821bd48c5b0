#pragma once

#include "Kestrune/Support/ReportAttachment.hpp"
#include "Platform/FilePanels.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Which files a problem report accepts and how large they may be.
struct ReportAttachmentPolicy {
    enum class Problem { tooMany, unsupported, tooLarge, unreadable };
    // The sentence the form shows for a problem.
    static std::string message(Problem problem);

    static constexpr std::size_t kMaximumCount = 3;
    static constexpr std::size_t kMaximumFileBytes = 2'097'152;
    static constexpr std::size_t kMaximumTotalBytes = 4'194'304;
    static constexpr std::size_t kMaximumTextBytes = 204'800;
    static constexpr int kMaximumPictureSide = 2000;
    static constexpr double kJpegQuality = 0.72;

    // Lower-case file name extensions.
    static const std::set<std::string, std::less<>>& pictureExtensions();
    static const std::set<std::string, std::less<>>& textExtensions();
    // The file types the open panel offers: one per extension of both sets.
    static std::vector<FileContentType> chooserTypes();

    // The problem that forbids adding `adding` to `to` (in order: the count, the file's size, the
    // size of all together), or none.
    static std::optional<Problem> check(const ReportAttachment& adding, const std::vector<ReportAttachment>& to);
};

}  // namespace kestrune
