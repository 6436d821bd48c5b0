#pragma once

#include "Platform/FeedUpdater.hpp"
#include "Platform/HttpsClient.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// The update framework's real work: the feed fetched over HTTPS (no redirects, at most 1 MiB), the
// archive downloaded into a private folder of the caches (0700) with its length checked exactly,
// its Ed25519 signature checked against the information property list's key, taken only when its
// content is a zip archive (whatever type the feed named), extracted into a
// staging folder (no absolute paths, no "..", no links leading out), the staged "Kestrune.app"
// checked (our bundle identifier, exactly the item's version, not older than the installed build),
// then swapped for the running bundle (kept as a backup beside it until the new one has started)
// and started through the process launcher. Reaches the platform through `Platform::current()`.
class HttpsUpdateBackend final : public UpdateBackend {
public:
    static constexpr const char* kStagedBundle = "Kestrune.app";
    // Why an update is refused when this copy of the application cannot check signatures at all.
    static constexpr const char* kUncheckedMessage =
        "The update could not be checked, because this copy of Kestrune is missing its signature check. "
        "Download Kestrune again from its website to update it.";

    std::optional<UpdateError> validateConfiguration() override;
    std::optional<std::string> configuredFeedURL() override;
    void fetchFeed(const std::string& url, std::function<void(FeedResult)> completion) override;
    void prepare(const UpdateFeedItem& item, std::shared_ptr<const VersionComparator> comparator,
                 std::function<void(std::optional<UpdateError>)> completion) override;
    std::optional<UpdateError> install(const UpdateFeedItem& item) override;
    void quitForRelaunch() override;
    void discard() override;
    std::string installedBuild() override;
    std::string installedDisplayVersion() override;

    // The private folder downloads and staging go into.
    static std::filesystem::path workFolder();
    // The staged bundle of the last prepared item, while there is one.
    const std::optional<std::filesystem::path>& staged() const { return staged_; }

private:
    std::optional<UpdateError> stage(const UpdateFeedItem& item, const VersionComparator& comparator,
                                     const std::filesystem::path& archive, const std::filesystem::path& staging);

    std::shared_ptr<HttpsTask> task_;
    std::optional<std::filesystem::path> download_;
    std::optional<std::filesystem::path> stagingFolder_;
    std::optional<std::filesystem::path> staged_;
};

}  // namespace kestrune
