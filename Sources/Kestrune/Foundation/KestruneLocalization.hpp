#pragma once

#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Platform/SharedInstances.hpp"

#include <memory>
#include <string>

namespace kestrune {

// The interface language the application shows ("en"); views that pick a resource by language
// observe it.
// Stand-in: the one shared instance holds "en" and nothing changes it yet.
class KestruneLocalization final : public ObservableObject {
public:
    static KestruneLocalization& shared() {
        static SharedInstance<KestruneLocalization> instance;
        return instance.get([] { return std::make_shared<KestruneLocalization>(); });
    }

    PublishedIfChanged<std::string> language{*this, "en"};
};

}  // namespace kestrune
