#pragma once

#include "CorrectionFeature/NativeDevelopPresentationSample.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace kestrune {

// Samples, off the main thread, whether Lightroom's Develop module shows an editable photo:
// it finds the Develop panel's Reset button by hit tests near the lower right corner of
// Lightroom's windows, proves it by a Previous/Sync neighbour, and reports its enabled state.
// At most one sample is in flight and at most one request is accepted every 0.04 s.
class NativeDevelopPresentationReader : public std::enable_shared_from_this<NativeDevelopPresentationReader> {
public:
    static constexpr double kRequestInterval = 0.04;
    static constexpr double kSampleBudget = 0.06;
    static constexpr float kMessagingTimeout = 0.015f;
    static constexpr double kDiscoveryBackoff = 1.0;
    static constexpr const char* kQueueLabel = "Kestrune.NativeDevelopPresentation";

    static std::shared_ptr<NativeDevelopPresentationReader> create();
    ~NativeDevelopPresentationReader();

    // Called on the main thread with every finished sample, in completion order.
    std::function<void(const NativeDevelopPresentationSample&)> didSample;

    // Asks for one sample for the plug-in run; returns at once. Dropped (never answered) when
    // it comes too soon, while Lightroom is not frontmost, with an empty owner or generation,
    // or while a sample is in flight. Main thread only.
    void request(const std::string& owner, const std::string& generation);

    double lastRequest() const { return lastRequest_; }
    // How many times the worker took the plug-in's state file apart: once for each new content
    // of the file, not once for each sample. Any thread.
    std::int64_t contextDerivations() const;

private:
    class Worker;
    NativeDevelopPresentationReader();

    std::shared_ptr<Worker> worker_;
    double lastRequest_ = -std::numeric_limits<double>::infinity();
};

}  // namespace kestrune
