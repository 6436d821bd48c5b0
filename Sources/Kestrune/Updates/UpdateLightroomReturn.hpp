#pragma once

#include "Kestrune/Shell/StandInService.hpp"

namespace kestrune {

// Reopens Lightroom after an approved update, as the shell resumes it.
// Stand-in until updates are built: records the request.
class UpdateLightroomReturn final : public StandInService<UpdateLightroomReturn> {
public:
    void resumeAfterPluginUpdate() { ++resumeRequests; }
    int resumeRequests = 0;
};

}  // namespace kestrune
