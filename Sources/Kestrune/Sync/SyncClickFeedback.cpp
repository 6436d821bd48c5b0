#include "Kestrune/Sync/SyncClickFeedback.hpp"

#include "Platform/SharedInstances.hpp"

namespace kestrune {

SyncClickFeedback& SyncClickFeedback::shared() {
    static SharedInstance<SyncClickFeedback> instance;
    return instance.get([] { return std::make_shared<SyncClickFeedback>(); });
}

}  // namespace kestrune
