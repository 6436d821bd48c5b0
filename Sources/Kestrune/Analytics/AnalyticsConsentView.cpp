/*
 * Fills a ConsentCard with the fixed analytics texts and moves both callbacks into it; the class
 * adds no state of its own, so the buttons' behaviour comes from the base class.
 */
#include "Kestrune/Analytics/AnalyticsConsentView.hpp"

namespace kestrune {

AnalyticsConsentView::AnalyticsConsentView(std::function<void(bool)> decide, std::function<void()> details,
                                           QWidget* parent)
    : ConsentCard(Texts{kTitle,
                        {{kQuestion, false}, {kContents, false}, {kNotSent, false}, {kSettingsHint, true}},
                        kDetailsButton,
                        kDeclineButton,
                        kAcceptButton,
                        kWidth,
                        18},
                  std::move(decide), std::move(details), parent) {}

}  // namespace kestrune
