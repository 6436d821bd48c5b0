#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Platform/InputEvent.hpp"

#include <functional>
#include <string>

namespace kestrune {

// The widget's command service as the shell wires it and the widget shows it.
//
// Stand-in until the widget's commands exist: the published status line (empty when there is
// nothing to say; `isError` when it reports a failure) and the hook through which observed input
// reaches the tracked-edits service.
class LightroomMenuService : public ObservableObject {
public:
    PublishedIfChanged<std::string> status{*this, std::string()};
    PublishedIfChanged<bool> isError{*this, false};
    std::function<void(const InputEvent&)> observeSyncInput;
};

}  // namespace kestrune
