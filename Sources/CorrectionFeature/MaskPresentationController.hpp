#pragma once

#include "CorrectionCore/MaskPresentationLease.hpp"
#include "CorrectionFeature/NativeMaskVisibility.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/OneSlotSemaphore.hpp"
#include "Platform/Uuid.hpp"

#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kestrune {

// The one object of the process that changes Lightroom's Tool Overlay mode. The exposure and
// white-balance companions tell it many times a second whether the overlay should be hidden now
// and for which correction context; it hides the overlay by selecting "Never Show" and, once no
// companion wants it hidden, selects the user's mode again. All reading and pressing happens on
// its serial queue "Kestrune.MaskPresentation", one pass at a time with short budgets; the user's
// mode is kept in a lease mirrored in the user defaults ("KestruneMaskPresentationRecovery1"), so
// a run that ended with the overlay hidden has it put back by the next one.
//
// `update` and `finish` run on the main thread; `finish` waits for one restoring pass.
class MaskPresentationController {
public:
    struct Context {
        std::filesystem::path root;  // the companion's mode folder
        std::string owner;
        std::string generation;
        bool operator==(const Context&) const = default;
    };
    static constexpr const char* kRecoveryKey = "KestruneMaskPresentationRecovery1";
    static constexpr double kResubmitInterval = 0.3;
    static constexpr double kSettleBeforeRestore = 0.35;

    static MaskPresentationController& shared();
    MaskPresentationController();
    ~MaskPresentationController();

    void update(const Uuid& client, const std::optional<Context>& context);
    void finish(const Uuid& client);

    class Worker;

private:
    std::shared_ptr<DispatchQueue> queue_;
    std::optional<Uuid> desiredClient_;
    std::optional<Context> desiredContext_;
    double lastSubmission_ = -std::numeric_limits<double>::infinity();
    std::shared_ptr<Worker> worker_;
    std::shared_ptr<OneSlotSemaphore> slot_ = std::make_shared<OneSlotSemaphore>();
};

class MaskPresentationController::Worker {
public:
    Worker();
    void setDesired(const std::optional<Context>& context);
    void reconcile(bool immediateRestore);
    const MaskPresentationLease& lease() const { return lease_; }

private:
    std::optional<Context> desired() const;
    bool current(const Context& context);
    void persist();
    void discoverAndRead(std::optional<MaskPresentationSnapshot::Pins>& mode);

    mutable std::mutex lock_;
    std::optional<Context> desired_;
    std::unique_ptr<NativeMaskVisibility> native_;
    std::optional<Context> claimed_;
    double mutationAt_ = -std::numeric_limits<double>::infinity();
    MaskPresentationLease lease_;
};

}  // namespace kestrune
