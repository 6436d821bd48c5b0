#pragma once

namespace kestrune {

// The first-start tour's steps.
//
// Stand-in until the tour is built: it keeps whether Lightroom's Develop module was open when
// the tour was made (its first step is left out then).
struct FirstStartTour {
    explicit FirstStartTour(bool developOpen) : developOpen(developOpen) {}
    bool developOpen;
};

}  // namespace kestrune
