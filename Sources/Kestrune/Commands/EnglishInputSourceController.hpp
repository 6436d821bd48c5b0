#pragma once

#include "Kestrune/Commands/InputSourceMemory.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/UserDefaults.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Remembers the keyboard input source the user settles on while Lightroom is frontmost, and selects
// it again when Lightroom is frontmost after an application was activated or the Space changed —
// only while "rememberLightroomInputSource" is on, never while another application is in front and
// never while Lightroom's focus holds keys (a text field, a dialog). The source is stored under
// "LightroomPreferredInputSourceID". The shell starts it once; it runs on the main thread, on a
// 0.25 s default-mode timer, until the termination sequence stops it.
class EnglishInputSourceController : public std::enable_shared_from_this<EnglishInputSourceController> {
public:
    static constexpr const char* kEnabledKey = "rememberLightroomInputSource";
    static constexpr const char* kStoredSourceKey = "LightroomPreferredInputSourceID";
    static constexpr double kTickInterval = 0.25;
    static constexpr double kActivationSettle = 0.4;
    static constexpr double kOwnSelectionSettle = 0.6;

    static EnglishInputSourceController& shared();

    // Installs the observers and the timer and arms a first restore; a second call does nothing.
    void start();
    // Ends the observers and the timer.
    void stop();
    bool isStarted() const { return timer_ != nullptr; }

    // The steps, run on the main thread by the observers and the timer.
    void scheduleRestore();
    void rememberCurrentSource();
    void tick();

    bool pending() const { return pending_; }
    double settleUntil() const { return settleUntil_; }
    const InputSourceMemory& memory() const { return memory_; }

private:
    bool lightroomFrontmost(int* pid = nullptr) const;
    bool switchedOn() const;
    std::optional<std::string> storedSource() const;

    UserDefaults& defaults_ = UserDefaults::standard();

    std::vector<ObserverHandle> observers_;
    double settleUntil_ = 0;
    InputSourceMemory memory_;
    bool pending_ = false;
    TimerHandle timer_;
};

}  // namespace kestrune
