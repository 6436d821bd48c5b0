/*
 * Downloads, checks, stages and installs application updates over https. The steps run in order:
 * fetchFeed yields an item, prepare downloads its archive and passes it to stage, install swaps
 * the staged bundle for the installed one and launches it, and quitForRelaunch ends the running
 * copy. They share the current task and three optional paths: the download, its staging folder and
 * the staged bundle. Only stage sets staged_, after its last check, and install refuses to run
 * without it. discard clears all four, so prepare uses it both for a fresh start and after a
 * failure.
 */
#include "Platform/HttpsUpdateBackend.hpp"

#include "Platform/Base64.hpp"
#include "Platform/Platform.hpp"
#include "Platform/UpdateSignature.hpp"
#include "Platform/UpdatesLog.hpp"
#include "Platform/Uuid.hpp"

#include <cstdio>
#include <string_view>

namespace kestrune {
namespace fs = std::filesystem;
namespace {

UpdateError error(int code, std::string description) { return UpdateErrors::make(code, std::move(description)); }

// An absent entry, bad Base64 and a wrong length all read as no key, so callers need a single
// test.
std::optional<std::string> publicKey() {
    const auto text = Platform::current().mainBundle.infoString(UpdateFrameworkKeys::kPublicKey);
    if (!text) return std::nullopt;
    auto key = Base64::decode(*text);
    if (!key || key->size() != UpdateSignature::kPublicKeySize) return std::nullopt;
    return key;
}

bool isHttps(const std::string& url) { return url.rfind("https://", 0) == 0 && url.size() > 8; }

// Errors are dropped so that a failed cleanup does not replace the outcome being reported. A
// missing path is no error, and a folder goes with its contents.
void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// Why an answer is not the body we asked for, or none.
std::optional<std::string> refusedAnswer(const HttpsResult& result) {
    // A result without a response must carry a failure, which is read here without a test.
    if (!result.response) return std::string("no answer: ") + toString(*result.failure);
    const auto& response = *result.response;
    if (response.status >= 300 && response.status < 400) return std::string("a redirect was refused");
    // Only 200 passes. A 206 is a success in HTTP but carries part of a body, so it ends here as
    // "status 206".
    if (response.status != 200) return "status " + std::to_string(response.status);
    if (response.bodyExceeded) return std::string("the answer is larger than allowed");
    return std::nullopt;
}

// Whether the file begins as a zip archive does: with a local file header. Archives of other
// kinds (disk images, tar files) and zip data behind other bytes are not taken, whatever the
// feed called them.
bool beginsAsZipArchive(const fs::path& file) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return false;
    char head[4] = {};
    // A file shorter than four bytes gives a short read and is refused.
    const std::size_t read = std::fread(head, 1, sizeof head, in);
    std::fclose(in);
    return read == sizeof head && std::string_view(head, sizeof head) == std::string_view("PK\x03\x04", 4);
}

}  // namespace

fs::path HttpsUpdateBackend::workFolder() {
    const auto identifier = Platform::current().mainBundle.bundleIdentifier().value_or("com.kestrune.app");
    return Platform::current().home.caches() / identifier / "Updates";
}

std::optional<UpdateError> HttpsUpdateBackend::validateConfiguration() {
    const auto feed = configuredFeedURL();
    if (!feed || !isHttps(*feed)) return error(UpdateErrors::notConfigured, "The update feed is not an https address.");
    // stage needs the same key, so testing it here lets a bad configuration show before anything
    // is downloaded.
    if (!publicKey()) return error(UpdateErrors::notConfigured, "The update signing key is missing or malformed.");
    return std::nullopt;
}

std::optional<std::string> HttpsUpdateBackend::configuredFeedURL() {
    return Platform::current().mainBundle.infoString(UpdateFrameworkKeys::kFeedURL);
}

void HttpsUpdateBackend::fetchFeed(const std::string& url, std::function<void(FeedResult)> completion) {
    auto& platform = Platform::current();
    if (!isHttps(url)) {
        // Goes through the main loop so that completion does not run inside the caller's own call
        // to fetchFeed.
        platform.mainLoop.async([completion] {
            completion(error(UpdateErrors::feedFailed, "The update feed is not an https address."));
        });
        return;
    }
    HttpsRequest request;
    request.url = url;
    request.headers = {{"Accept", "application/rss+xml, application/xml"}};
    request.idleTimeout = 30;
    request.totalTimeout = 60;
    request.maximumBodySize = UpdateFeed::kMaximumSize;
    // The callback captures completion but not the backend, and each of its three ways out calls
    // completion once.
    task_ = platform.https.send(std::move(request), [completion](HttpsResult result) {
        if (auto refused = refusedAnswer(result)) {
            updatesLog().error("The update feed was not read: %{public}s", {*refused});
            completion(error(UpdateErrors::feedFailed, "The update feed could not be read: " + *refused + "."));
            return;
        }
        std::string why;
        auto feed = UpdateFeed::parse(result.response->body, &why);
        if (!feed) {
            updatesLog().error("The update feed was refused: %{public}s", {why});
            completion(error(UpdateErrors::feedInvalid, "The update feed is not valid: " + why + "."));
            return;
        }
        completion(std::move(*feed));
    });
}

void HttpsUpdateBackend::prepare(const UpdateFeedItem& item, std::shared_ptr<const VersionComparator> comparator,
                                 std::function<void(std::optional<UpdateError>)> completion) {
    auto& platform = Platform::current();
    // Drops what an earlier prepare left, so that a failure below cannot leave an old staged
    // bundle for install to pick up.
    discard();
    const auto fail = [&](UpdateError e) { platform.mainLoop.async([completion, e] { completion(e); }); };
    // This tests presence only, since the signature is verified over the finished file. It also
    // lets stage dereference edSignature without a test.
    if (!item.edSignature || item.edSignature->empty()) {
        return fail(error(UpdateErrors::signatureInvalid, "The update is not signed."));
    }
    if (!isHttps(item.url)) return fail(error(UpdateErrors::downloadFailed, "The update is not offered over https."));
    const auto folder = workFolder();
    if (!Files::createDirectory(folder, 0700) || fs::is_symlink(folder)) {
        return fail(error(UpdateErrors::downloadFailed, "The download folder cannot be used."));
    }
    // The mode becomes exactly owner-only, whatever bits an existing folder had.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // One random name ties the archive to its staging folder and keeps both apart from leftovers
    // of other runs.
    const auto name = Uuid::random().string();
    download_ = folder / (name + ".zip");
    stagingFolder_ = folder / (name + ".staging");
    HttpsRequest request;
    request.url = item.url;
    request.idleTimeout = 30;
    request.totalTimeout = 1800;
    // The announced length is the upper limit. If 1000 bytes were announced and 999 arrive, this
    // limit is kept and the exact size comparison in the callback refuses the file.
    request.maximumBodySize = static_cast<std::size_t>(item.length);
    request.bodyFile = *download_;
    // The item is copied because the caller's reference need not last until the answer. The
    // backend is captured as a plain pointer, so it must still exist when the callback runs.
    task_ = platform.https.send(std::move(request), [this, item, completion, comparator](HttpsResult result) {
        // Cleared first, so that the discard below does not cancel the task whose answer is being
        // handled.
        task_.reset();
        std::optional<UpdateError> outcome;
        if (auto refused = refusedAnswer(result)) {
            outcome = error(UpdateErrors::downloadFailed, "The update could not be downloaded: " + *refused + ".");
        } else {
            std::error_code sizeError;
            const auto size = fs::file_size(*download_, sizeError);
            if (sizeError || size != item.length) {
                outcome = error(UpdateErrors::downloadFailed, "The downloaded update does not have the announced length.");
            } else {
                outcome = stage(item, *comparator, *download_, *stagingFolder_);
            }
        }
        // The archive is no longer needed either way. After a success the staging folder stays for
        // install; after a failure discard removes it as well.
        if (download_) removeQuietly(*download_);
        download_.reset();
        if (outcome) discard();
        completion(outcome);
    });
}

std::optional<UpdateError> HttpsUpdateBackend::stage(const UpdateFeedItem& item, const VersionComparator& comparator,
                                                     const fs::path& archive, const fs::path& staging) {
    const auto key = publicKey();
    if (!key) return error(UpdateErrors::signatureInvalid, "The update signing key is missing or malformed.");
    // The signature covers the archive as downloaded, so it is checked before the content is
    // looked at or extracted.
    const auto verdict = UpdateSignature::verifyFile(*key, *item.edSignature, archive);
    // Here the check could not be made, which says nothing about the update itself, so it gets its
    // own code and message. The update is refused all the same.
    if (verdict == UpdateSignature::Verdict::unavailable) {
        updatesLog().error("The update's signature was %{public}s", {UpdateSignature::toString(verdict)});
        return error(UpdateErrors::unchecked, kUncheckedMessage);
    }
    if (verdict != UpdateSignature::Verdict::valid) {
        updatesLog().error("The update's signature is %{public}s", {UpdateSignature::toString(verdict)});
        return error(UpdateErrors::signatureInvalid, "The update's signature is not valid.");
    }
    if (!beginsAsZipArchive(archive)) {
        updatesLog().error("The update's archive is not a zip archive");
        return error(UpdateErrors::archiveInvalid, "The update archive cannot be extracted.");
    }
    if (!Files::createDirectory(staging, 0700)) return error(UpdateErrors::archiveInvalid, "The update cannot be staged.");
    ZipArchiveTool tool;
    if (!tool.run({"-x", "-k", archive.string(), staging.string()}).succeeded()) {
        return error(UpdateErrors::archiveInvalid, "The update archive cannot be extracted.");
    }
    const auto bundlePath = staging / kStagedBundle;
    std::error_code statusError;
    // symlink_status does not follow links, so a link named like the bundle is refused even if it
    // leads to a directory. A missing entry fails the same test.
    if (fs::symlink_status(bundlePath, statusError).type() != fs::file_type::directory) {
        return error(UpdateErrors::bundleInvalid, "The update holds no Kestrune.app.");
    }
    const Bundle staged(bundlePath);
    const auto identifier = Platform::current().mainBundle.bundleIdentifier();
    // Without the first test two missing identifiers would pass, since empty optionals compare
    // equal.
    if (!identifier || staged.bundleIdentifier() != identifier) {
        return error(UpdateErrors::bundleInvalid, "The update is another application.");
    }
    if (!staged.infoString("CFBundleVersion") || staged.buildVersion() != item.version) {
        return error(UpdateErrors::bundleInvalid, "The update's version differs from the one announced.");
    }
    // Only a strictly later build passes: with build 42 installed, a staged 42 is refused just as
    // an older one is.
    if (comparator.compare(installedBuild(), staged.buildVersion()) != VersionOrder::ascending) {
        return error(UpdateErrors::bundleInvalid, "The update is not newer than the installed version.");
    }
    std::error_code executableError;
    if (!fs::is_regular_file(staged.executablePath(), executableError)) {
        return error(UpdateErrors::bundleInvalid, "The update holds no executable.");
    }
    staged_ = bundlePath;
    return std::nullopt;
}

std::optional<UpdateError> HttpsUpdateBackend::install(const UpdateFeedItem& item) {
    auto& platform = Platform::current();
    if (!staged_ || item.version.empty()) return error(UpdateErrors::installFailed, "No update is staged.");
    const fs::path installed = platform.mainBundle.bundlePath();
    // The backup is a sibling of the bundle, so moving it aside and back are plain renames within
    // one parent folder.
    const fs::path backup = Files::uniqueSibling(installed, ".previous");
    std::error_code moveError;
    fs::rename(installed, backup, moveError);
    if (moveError) {
        discard();
        return error(UpdateErrors::installFailed, "The installed application cannot be moved aside.");
    }
    // Clears the installed path first, because a rename cannot replace a directory that has
    // contents. If the update never got there, remove_all finds nothing and the backup simply
    // returns.
    const auto putBack = [&] {
        std::error_code ignored;
        fs::remove_all(installed, ignored);
        fs::rename(backup, installed, ignored);
        discard();
    };
    fs::rename(*staged_, installed, moveError);
    if (moveError) {
        putBack();
        return error(UpdateErrors::installFailed, "The update cannot be moved into place.");
    }
    // The bundle has left this path. The staging folder around it is still there until discard
    // runs.
    staged_.reset();
    const Bundle fresh(installed);
    // This is the last point at which the swap can be undone, since the backup is deleted right
    // after a successful launch.
    if (!platform.processes.launch(fresh.executablePath().string(), {})) {
        putBack();
        return error(UpdateErrors::installFailed, "The updated application cannot be started.");
    }
    removeQuietly(backup);
    discard();
    return std::nullopt;
}

void HttpsUpdateBackend::quitForRelaunch() { Platform::current().application.terminate(); }

void HttpsUpdateBackend::discard() {
    // The task goes before the files, since the download is its output.
    if (task_) task_->cancel();
    task_.reset();
    if (download_) removeQuietly(*download_);
    if (stagingFolder_) removeQuietly(*stagingFolder_);
    download_.reset();
    stagingFolder_.reset();
    staged_.reset();
}

std::string HttpsUpdateBackend::installedBuild() { return Platform::current().mainBundle.buildVersion(); }

std::string HttpsUpdateBackend::installedDisplayVersion() { return Platform::current().mainBundle.shortVersion(); }

}  // namespace kestrune
