#include "Kestrune/Updates/KestruneUpdater.hpp"

#include "Platform/SharedInstances.hpp"

namespace kestrune {

KestruneUpdater& KestruneUpdater::shared() {
    static SharedInstance<KestruneUpdater> instance;
    return instance.get([] { return std::make_shared<KestruneUpdater>(); });
}

}  // namespace kestrune
