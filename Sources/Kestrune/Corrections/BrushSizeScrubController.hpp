#pragma once

#include "CorrectionCore/ScrubActivationKey.hpp"
#include "Platform/SessionEvent.hpp"
#include "Platform/SharedInstances.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {

class UserDefaults;

// The brush size and brush feather scrubs, as the shell starts them and the keyboard model
// reads their keys.
// Stand-in until they are built: each records its start and the invalidations the event monitor
// asks for, and consumes no event; the key reader reads the stored key or the default (the
// fallback list that keeps the keys apart is not here).
class BrushSizeScrubController {
public:
    enum class Kind { size, feather };
    explicit BrushSizeScrubController(Kind kind) : kind_(kind) {}

    static BrushSizeScrubController& shared() { return instance<Kind::size>(); }
    static BrushSizeScrubController& feather() { return instance<Kind::feather>(); }

    // Size: "brushSizeScrubKey"/"brushSizeScrubLabel", Z (6) by default. Feather:
    // "brushFeatherScrubKey"/"brushFeatherScrubLabel", the grave accent key (50) by default.
    static ScrubActivationKey binding(const UserDefaults& defaults, bool feather);

    Kind kind() const { return kind_; }
    void start() { started_ = true; }
    bool isStarted() const { return started_; }

    // The scrub's filter for a tapped event: true when it consumed the event.
    bool process(std::uint32_t, SessionEvent&) { return false; }
    // Ends a running scrub with the reason word and forgets its cached slider state.
    void invalidate(const std::string& reason) { invalidations.push_back(reason); }
    // The scrub that is running, if any.
    static BrushSizeScrubController* activeController() { return nullptr; }

    std::vector<std::string> invalidations;

private:
    template <Kind K>
    static BrushSizeScrubController& instance() {
        static SharedInstance<BrushSizeScrubController> slot;
        return slot.get([] { return std::make_shared<BrushSizeScrubController>(K); });
    }
    Kind kind_;
    bool started_ = false;
};

}  // namespace kestrune
