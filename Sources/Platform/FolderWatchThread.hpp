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
class FolderWatchThread {
public:
    using Handler = std::function<void(const FolderChanges::Report&)>;

    static std::unique_ptr<FolderWatchThread> start(const std::filesystem::path& folder, Handler onChange);
    ~FolderWatchThread();
    FolderWatchThread(const FolderWatchThread&) = delete;
    FolderWatchThread& operator=(const FolderWatchThread&) = delete;

    // The current epoch when the folder is settled; none while a report waits or is handled, or
    // once the watch is lost.
    std::optional<std::uint64_t> settled() const;
    // The epoch now (even while settled, odd while a report is handled).
    std::uint64_t epoch() const { return epoch_.load(); }
    // The watch was lost and the thread has ended.
    bool lost() const { return lost_.load(); }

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
