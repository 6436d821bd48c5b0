#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"

namespace kestrune {

// The one acknowledgement pulse of a sync click, handed to the widget's copy button.
//
// Stand-in until Develop sync support is built: the published flag alone.
class SyncClickFeedback : public ObservableObject {
public:
    static SyncClickFeedback& shared();
    PublishedIfChanged<bool> active{*this, false};
};

}  // namespace kestrune
