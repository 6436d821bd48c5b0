#pragma once

#include "CorrectionFeature/LightroomLabels.hpp"
#include "CorrectionFeature/NativeDevelopPresentationSample.hpp"
#include "Platform/AXElement.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Logger.hpp"
#include "Platform/OneSlotSemaphore.hpp"

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Does Lightroom's Develop module present an editable photo now? The sample is the enabled state
// of the Reset button at the foot of the Develop panel (`enabled`, `disabled`), `unknown` when it
// cannot be read, and `unsupported` while no such button was ever found for the running Lightroom.
// It is taken only for the photo and plug-in run that the mode folder's status reports.
//
// The button is found by discovery passes over points near the lower right of Lightroom's large
// windows (12 candidates, bottom offsets 18, 32, 48, right offsets 40 … 240), spread over samples
// of at most 0.06 s each and paused 1 s after a fruitless pass; a hit counts only as a button titled
// "Reset" (in Lightroom's language) with a "Previous", "Sync", "Sync..." or "Auto Sync" button on its
// left in the same row. Points covered by the application's own windows are never hit-tested.
//
// One request in flight, none within 0.04 s of the last accepted one, and only while Lightroom
// counts as frontmost; answers on the main queue through `didSample`.
class QuorNativeReadiness : public std::enable_shared_from_this<QuorNativeReadiness> {
public:
    using Sample = NativeDevelopPresentationSample;
    using State = Sample::State;

    static constexpr double kRequestSpacing = 0.04;
    static constexpr double kBudget = 0.06;
    static constexpr float kMessagingTimeout = 0.015f;
    static constexpr double kDiscoveryPause = 1.0;

    // The exposure folder, or white balance's, or crop's (crop wins).
    static std::shared_ptr<QuorNativeReadiness> make(bool whiteBalance, bool crop);
    QuorNativeReadiness(bool whiteBalance, bool crop);
    ~QuorNativeReadiness();

    // Main thread; `owner` and `generation` of the mode folder's current record.
    void request(const std::string& owner, const std::string& generation);
    std::function<void(const Sample&)> didSample;

    // The mode folder of a correction under the plug-in exchange folder.
    static std::filesystem::path modeFolder(bool whiteBalance, bool crop);

    class Worker;

private:
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<Worker> worker_;
    double lastRequest_ = -std::numeric_limits<double>::infinity();
};

// The readiness reads, used only on the probe's queue after creation.
class QuorNativeReadiness::Worker {
public:
    explicit Worker(std::filesystem::path mail) : mail_(std::move(mail)) {}

    Sample submit(int pid, const std::string& owner, const std::string& generation,
                  const correction::LightroomLabels& labels);

    OneSlotSemaphore slot;

private:
    bool contextMatches(const std::string& owner, const std::string& generation) const;
    void discover(int pid, const correction::LightroomLabels& labels, double deadline);
    AXElementRef validatedReset(const AXElementRef& hit, int pid, const correction::LightroomLabels& labels,
                                double deadline);
    void forgetButton();

    std::filesystem::path mail_;
    int pid_ = 0;
    AXElementRef reset_;
    bool hadTarget_ = false;
    std::optional<State> lastLogged_;
    std::vector<Point> points_;
    std::size_t pointIndex_ = 0;
    double nextDiscovery_ = 0;
    Logger log_{"com.kestrune.quorvale", "NativeDevelopPresentation"};
};

}  // namespace kestrune
