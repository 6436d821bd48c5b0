#pragma once

#include "Platform/FolderChanges.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace kestrune {

// What a reader asks of a folder's watch (FolderWatchThread below is one): whether it has handled
// every change it was told of, at which epoch, and whether it lost the folder.
class FolderWatch {
public:
    virtual ~FolderWatch() = default;
    // The current epoch when the folder is settled; none while a report waits or is handled, or
    // once the watch is lost.
    virtual std::optional<std::uint64_t> settled() const = 0;
    // The epoch now (even while settled, odd while a report is handled).
    virtual std::uint64_t epoch() const = 0;
    // The watch was lost and the thread has ended.
    virtual bool lost() const = 0;
};

// A thread of its own that waits on one folder's change notifications (FolderChanges) and hands
// every report to `onChange` on that thread as soon as the kernel queues it (the first report,
// everything, right after the thread starts), so that what depends
// on the folder's files is brought up to date before anyone asks for it.
//
// `settled()` tells a reader whether everything the kernel reported so far has been handled:
// no report is waiting and none is being handled. A reader that finds the folder settled, takes
// what `onChange` prepared and then finds the same epoch again has a value that matches the
// folder as it was at the first call (a change after it is a change after the read). Asking costs
// one non-blocking poll of the notification descriptor; no file is opened.
//
// When the folder cannot be watched (missing, no notifications to be had) `start` gives null;
// when the watch is lost later (the folder or a folder on its path removed or renamed and not
// there again) the thread ends and the folder is never settled again.
class FolderWatchThread final : public FolderWatch {
public:
    using Handler = std::function<void(const FolderChanges::Report&)>;

    static std::unique_ptr<FolderWatchThread> start(const std::filesystem::path& folder, Handler onChange);
    ~FolderWatchThread() override;
    FolderWatchThread(const FolderWatchThread&) = delete;
    FolderWatchThread& operator=(const FolderWatchThread&) = delete;

    std::optional<std::uint64_t> settled() const override;
    std::uint64_t epoch() const override { return epoch_.load(); }
    bool lost() const override { return lost_.load(); }

private:
    FolderWatchThread(const std::filesystem::path& folder, Handler onChange);
    void run();

    FolderChanges changes_;
    Handler onChange_;
    std::atomic<std::uint64_t> epoch_{0};
    std::atomic<int> descriptor_{-1};
    std::atomic<bool> lost_{false};
    int stop_ = -1;  // an event descriptor that ends the thread
    std::thread thread_;
};

}  // namespace kestrune
