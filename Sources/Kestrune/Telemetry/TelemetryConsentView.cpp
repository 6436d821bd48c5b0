/*
 * Supplies the shared ConsentCard with this question's texts, button labels and width, and moves
 * both callbacks into it; no state or logic is added on top of the card.
 */
#include "Kestrune/Telemetry/TelemetryConsentView.hpp"

namespace kestrune {

TelemetryConsentView::TelemetryConsentView(std::function<void(bool)> decide, std::function<void()> details,
                                           QWidget* parent)
    : ConsentCard(Texts{kTitle,
                        {{kExplanation, false}, {kContents, true}, {kSettingsHint, true}},
                        kDetailsButton,
                        kDeclineButton,
                        kAcceptButton,
                        kWidth,
                        16},
                  std::move(decide), std::move(details), parent) {}

}  // namespace kestrune
