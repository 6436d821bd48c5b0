#pragma once

#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Platform/RunLoop.hpp"

#include <memory>

namespace kestrune {

// An opt-in diagnostic recorder. When "nativeDevelopProbeUntil" (Unix seconds) lies ahead, by
// at most 300 s, `startIfRequested` samples Lightroom's Develop controls under and around the
// pointer every 0.12 s until that time and appends one JSON record per sample to
// Library/Logs/Kestrune/NativeReadiness/<UUID>.jsonl (folder 0700, file 0600), at most 2500
// records per run. Identities appear only as salted digests.
class NativeDevelopReadinessProbe : public std::enable_shared_from_this<NativeDevelopReadinessProbe> {
public:
    static constexpr const char* kRequestKey = "nativeDevelopProbeUntil";
    static constexpr double kTickInterval = 0.12;
    static constexpr double kLongestRecording = 300;
    static constexpr double kSampleBudget = 0.09;
    static constexpr float kMessagingTimeout = 0.015f;
    static constexpr double kDiscoveryInterval = 0.5;
    static constexpr int kMaximumRecords = 2500;
    static constexpr const char* kQueueLabel = "Kestrune.NativeReadinessDiagnostic";
    static constexpr const char* kFolderName = "NativeReadiness";

    // The process's probe.
    static NativeDevelopReadinessProbe& shared();
    // A probe of its own (the shared one is made this way).
    static std::shared_ptr<NativeDevelopReadinessProbe> create();
    ~NativeDevelopReadinessProbe();

    // Starts recording when it was requested; nothing when a recording timer exists. Main thread.
    void startIfRequested();
    bool isRecording() const { return timer_ != nullptr; }

private:
    class Worker;
    NativeDevelopReadinessProbe();
    void tick(double until, const LightroomLabels& labels);
    // Whether a request to record until `until` holds at `now`: ahead by at most kLongestRecording,
    // so that a wall clock set back during a recording ends it.
    static bool recordsUntil(double until, double now);

    TimerHandle timer_;
    std::shared_ptr<Worker> worker_;
};

}  // namespace kestrune
