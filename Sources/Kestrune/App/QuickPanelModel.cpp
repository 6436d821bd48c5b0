/*
 * Derives the widget's whole look from one Input, without reading settings or services itself. The
 * result is a plain comparable value, so a caller can tell whether anything visible changed.
 */
#include "Kestrune/App/QuickPanelModel.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

double QuickPanelModel::clampedTransparency(double stored) {
    // Tested before the clamp, because std::clamp would hand NaN back unchanged.
    if (!std::isfinite(stored)) return 0.04;
    return std::clamp(stored, 0.0, 0.7);
}

QuickPanelModel QuickPanelModel::make(const Input& input) {
    QuickPanelModel model;
    model.darkScheme = input.darkBackground;
    model.backgroundWhite = input.darkBackground ? 0.12 : 0.9;
    // A stored 0.9 is clamped to 0.7 and gives an opacity of 0.3.
    model.backgroundOpacity = 1 - clampedTransparency(input.transparency);
    model.handleLocked = input.positionLocked;
    if (!input.status.empty()) model.statusLine = StatusLine{input.status, input.statusIsError};

    // A plug-in state takes precedence: the guidance badge is considered only when there is none.
    // At other guidance levels the badge stays unset.
    if (auto state = pluginWidgetState(input.issue, input.guidance.level)) {
        Badge badge;
        badge.kind = *state == PluginWidgetState::starting ? Badge::Kind::pluginStarting : Badge::Kind::pluginNotResponding;
        badge.symbol = *state == PluginWidgetState::starting ? "clock.fill" : "exclamationmark.circle.fill";
        badge.symbolPointSize = *state == PluginWidgetState::starting ? 13 : 15;
        badge.diameter = 18;
        badge.inset = 1;
        badge.toolTip = input.guidance.title;
        badge.pluginState = state;
        model.badge = badge;
    } else if (input.guidance.level == FirstRunGuidance::Level::action ||
               input.guidance.level == FirstRunGuidance::Level::attention) {
        Badge badge;
        badge.kind = Badge::Kind::guidance;
        badge.symbol = "exclamationmark.circle.fill";
        badge.symbolPointSize = 13;
        badge.diameter = 15;
        badge.inset = 2;
        badge.toolTip = input.guidance.title;
        model.badge = badge;
    }

    // Applies to the whole widget, on top of the background's own opacity: a fade transparency of
    // 0.6 gives 0.4.
    model.groupOpacity = input.faded ? 1 - input.fadeTransparency : 1;
    if (input.reduceMotion) {
        model.fadeOutDuration = 0;
        model.fadeInDuration = 0;
    }
    return model;
}

}  // namespace kestrune
