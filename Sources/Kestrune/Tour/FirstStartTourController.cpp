#include "Kestrune/Tour/FirstStartTourController.hpp"

#include "Platform/SharedInstances.hpp"

namespace kestrune {

FirstStartTourController& FirstStartTourController::shared() {
    static SharedInstance<FirstStartTourController> instance;
    return instance.get([] { return std::make_shared<FirstStartTourController>(); });
}

}  // namespace kestrune
