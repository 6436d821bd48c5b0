#pragma once

#include "Platform/SessionEvent.hpp"

#include <cstdint>
#include <set>

namespace kestrune {

// The keys whose key-down reached Lightroom through the cursor hold and whose key-up has not
// followed yet. A key-up that arrives after the hold ended, while this application is still the
// active one, would land here instead of in Lightroom: it is posted to Lightroom as well, so that
// Lightroom never sees a key-down without its key-up. Main thread.
class RelayedKeys {
public:
    // Relays a key event through the cursor hold; true when it was relayed (swallow the event).
    bool relay(const SessionEvent& event);
    // Posts the key-up of a relayed key-down to Lightroom while the application is still active;
    // true when it did (swallow the event).
    bool followUp(const SessionEvent& event);

private:
    std::set<std::uint16_t> down_;
};

}  // namespace kestrune
