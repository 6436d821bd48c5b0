#include "Kestrune/Widget/WidgetEditingFadeController.hpp"

#include "Platform/SharedInstances.hpp"

namespace kestrune {

WidgetEditingFadeController& WidgetEditingFadeController::shared() {
    static SharedInstance<WidgetEditingFadeController> instance;
    return instance.get([] { return std::make_shared<WidgetEditingFadeController>(); });
}

}  // namespace kestrune
