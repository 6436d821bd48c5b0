#pragma once

#include "Platform/NotificationCenter.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The update framework: it reads a signed feed of releases over HTTPS, offers the newest one that
// is newer than the installed build, downloads it, checks its signature and contents and replaces
// the running application bundle, asking its delegate at each step.

// Its entries in the application's information property list and its own user-defaults values.
namespace UpdateFrameworkKeys {
inline constexpr const char* kFeedURL = "UpdateFeedURL";              // text: the feed's "https" address
inline constexpr const char* kPublicKey = "UpdatePublicKey";          // text: base64 of a 32-byte Ed25519 key
inline constexpr const char* kAutomaticChecks = "UpdateAutomaticChecks";  // Boolean: checks on by default
// User defaults.
inline constexpr const char* kSkippedVersion = "UpdateSkippedVersion";
inline constexpr const char* kSkippedMajorVersion = "UpdateSkippedMajorVersion";
inline constexpr const char* kSkippedMajorSubreleaseVersion = "UpdateSkippedMajorSubreleaseVersion";
inline constexpr const char* kLastCheckTime = "UpdateLastCheckTime";  // date
inline constexpr const char* kEnableAutomaticChecks = "UpdateEnableAutomaticChecks";
inline constexpr const char* kAutomaticallyUpdate = "UpdateAutomaticallyUpdate";
// Every user-defaults value above: the framework's own settings of this Mac.
inline constexpr std::array<const char*, 6> kUserDefaults{
    kSkippedVersion, kSkippedMajorVersion, kSkippedMajorSubreleaseVersion,
    kLastCheckTime,  kEnableAutomaticChecks, kAutomaticallyUpdate,
};
bool isUserDefaultsKey(std::string_view key);
}  // namespace UpdateFrameworkKeys

// One offered release of the feed.
struct UpdateFeedItem {
    std::string title;
    std::string version;         // the build, compared with the installed "CFBundleVersion"
    std::string displayVersion;  // shown to the user; the version when the feed gives none
    std::optional<std::string> channel;
    std::string url;                           // the archive's "https" address
    std::uint64_t length = 0;                  // the archive's exact size in bytes
    std::string type;                          // as the feed names it; the archive's content decides
    std::optional<std::string> edSignature;    // base64 of the Ed25519 signature of the archive
    // The oldest and newest system versions the release runs on, as the feed gives them.
    std::optional<std::string> minimumSystemVersion;
    std::optional<std::string> maximumSystemVersion;
    // The release's web page ("http" or "https"), as the feed gives it.
    std::string infoURL;
    // For whom the release is informational: shown with its web page, never installed. Named
    // builds exactly (`versions`) and builds below any of `belowVersions`; every build when both
    // are empty. None: an ordinary release for everyone.
    struct Informational {
        std::vector<std::string> versions;
        std::vector<std::string> belowVersions;
        bool operator==(const Informational&) const = default;
    };
    std::optional<Informational> informational;
    bool operator==(const UpdateFeedItem&) const = default;
};

enum class VersionOrder { ascending, same, descending };

// Compares two version texts: ascending when the second is newer.
class VersionComparator {
public:
    virtual ~VersionComparator() = default;
    virtual VersionOrder compare(const std::string& a, const std::string& b) const = 0;
};

// The framework's standard comparison. A version ends at its first "-" after its first character
// ("2.0.0-beta.1" equals "2.0.0", "1.0-1" equals "1.0-2"). What comes before is read as parts: runs
// of digits (a number, worth its leading ASCII digits, at most 2^63 - 1), runs of text (letters and
// every other character that is not a digit, white space or punctuation: "+", "$", "~" and "|" are
// text), each separator on its own (a period, white space, or punctuation such as "_", "(" or ","),
// and a leading "-". The leading numbers and periods are the numeric components ("1.2.3" is 1, 2, 3;
// a trailing period adds none; an empty component between periods is below 0), compared as numbers
// with a missing one as 0: "1.0" equals "1.0.0", "1.0b1" equals "1.0.0b1". Where those are alike,
// the parts after them are compared in turn: numbers by value, texts by their bytes, separators
// all alike; a text is older than any other part, a number newer, a leading "-" older than a
// separator. When one version goes on after all shared parts are equal, its next part decides: a
// text makes it older ("2.0b1" < "2.0", "1.0+5" < "1.0"), anything else newer ("1.0" < "1.0 (1)").
// So 1.8.3beta2 < 1.8.3beta11 < 1.8.3 < 1.8.10. The framework itself pads the shorter version's
// numeric components with those of the other version, which for odd texts is no order at all ("1"
// equal to both "1.0" and "1..", which differ); here each version has its place on its own, so
// the comparison is a total order whatever the texts, and equal to the framework's for versions
// whose components are numbers between single periods.
class StandardVersionComparator final : public VersionComparator {
public:
    VersionOrder compare(const std::string& a, const std::string& b) const override;
};

// An error as the framework reports it (and as a delegate refuses a step with).
struct UpdateError {
    std::string domain;
    int code = 0;
    std::string description;
    bool operator==(const UpdateError&) const = default;
};
// The framework's own error domain and codes.
namespace UpdateErrors {
inline constexpr const char* kDomain = "Kestrune.UpdateFramework";
enum Code {
    notConfigured = 1,
    feedFailed = 2,      // the feed could not be fetched (transport, status, redirect, size)
    feedInvalid = 3,     // the feed is not a feed we can read
    downloadFailed = 4,  // transport, status, redirect, or a length other than the item's
    signatureInvalid = 5,
    archiveInvalid = 6,  // cannot be extracted, or holds entries that leave the staging folder
    bundleInvalid = 7,   // no bundle, another identifier, another version, or a downgrade
    installFailed = 8,
    refused = 9,         // the delegate refused the item
    unchecked = 10,      // the archive's signature could not be checked at all (the check is missing)
};
UpdateError make(int code, std::string description);
}  // namespace UpdateErrors

// The user's answer on a found update.
enum class UpdateChoice { skip, install, dismiss };

class Updater;

// The questions the framework asks during a cycle, all on the main thread. The defaults are the
// framework's own behaviour.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // Entries about the system to send with a check (none are ever sent by this framework's
    // default; a delegate that answers more is not honoured beyond the names being logged).
    virtual std::vector<std::string> feedParameters(Updater&) { return {}; }
    // The feed's address; none keeps the address of the information property list.
    virtual std::optional<std::string> feedURL(Updater&) { return std::nullopt; }
    // Channels whose items may be offered besides the items that name no channel.
    virtual std::set<std::string> allowedChannels(Updater&) { return {}; }
    // The comparison to use; none keeps the standard one.
    virtual std::shared_ptr<VersionComparator> versionComparator(Updater&) { return nullptr; }
    // An error refuses the found item and aborts the cycle with it.
    virtual std::optional<UpdateError> mayProceed(Updater&, const UpdateFeedItem&) { return std::nullopt; }
    virtual bool shouldPromptForPermissionToCheckAutomatically(Updater&) { return false; }
    virtual void didFindValidUpdate(Updater&, const UpdateFeedItem&) {}
    virtual void userDidMakeChoice(Updater&, UpdateChoice, const UpdateFeedItem&) {}
    virtual void willDownloadUpdate(Updater&, const UpdateFeedItem&) {}
    // The update is ready and will be installed when the application quits; `installNow` installs
    // and relaunches at once. True when the delegate takes care of calling it.
    virtual bool willInstallOnQuit(Updater&, const UpdateFeedItem&, std::function<void()> installNow) {
        (void)installNow;
        return false;
    }
    virtual void didNotFindUpdate(Updater&) {}
    virtual void didAbort(Updater&, const UpdateError&) {}
    // True postpones the install and relaunch until the delegate calls `relaunch`.
    virtual bool shouldPostponeRelaunch(Updater&, const UpdateFeedItem&, std::function<void()> relaunch) {
        (void)relaunch;
        return false;
    }
    virtual void didFinishCycle(Updater&, const std::optional<UpdateError>&) {}
};

// The updater of one controller.
class Updater {
public:
    virtual ~Updater() = default;
    // Starts scheduling; none on success. Fails when the information property list holds no
    // valid feed address or key.
    virtual std::optional<UpdateError> start() = 0;

    virtual bool canCheckForUpdates() const = 0;
    virtual bool sessionInProgress() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    // `handler` runs (on the main thread) after any of the four flags changed, while the handle lives.
    [[nodiscard]] virtual ObserverHandle observeFlags(std::function<void()> handler) = 0;

    // A check without user interface unless an update is found.
    virtual void checkForUpdatesInBackground() = 0;
};

// Owns an updater and the framework's windows.
class UpdaterController {
public:
    virtual ~UpdaterController() = default;
    virtual Updater& updater() = 0;
    // The user-initiated check (the "Check for Updates…" action).
    virtual void checkForUpdates(const void* sender) = 0;
    // Brings the window of the cycle under way to the front.
    virtual void bringUpdateWindowToFront() = 0;
};

class UpdateFramework {
public:
    virtual ~UpdateFramework() = default;
    // A controller whose updater is not started yet; `delegate` must outlive it.
    virtual std::shared_ptr<UpdaterController> makeController(UpdaterDelegate& delegate) = 0;
};

// What the framework shows the user; the application supplies windows, tests record.
class UpdateUserDriver {
public:
    struct Progress {
        std::string text;
        double fraction = -1;  // below 0: indeterminate
        bool operator==(const Progress&) const = default;
    };
    virtual ~UpdateUserDriver() = default;
    // The found-update window; `reply` gets the user's answer exactly once.
    virtual void showFoundUpdate(const UpdateFeedItem& item, const std::string& installedVersion,
                                 std::function<void(UpdateChoice)> reply) = 0;
    // The window of a release that is informational for the installed build: it offers the
    // release's web page instead of an install; `reply` gets skip or dismiss exactly once.
    virtual void showInformationalUpdate(const UpdateFeedItem& item, const std::string& installedVersion,
                                         std::function<void(UpdateChoice)> reply) = 0;
    virtual void showProgress(const Progress& progress) = 0;
    virtual void showUpToDate(const std::string& installedVersion) = 0;
    virtual void showError(const std::string& message) = 0;
    // Closes whatever the cycle shows.
    virtual void dismiss() = 0;
    virtual void bringToFront() = 0;
};

}  // namespace kestrune
