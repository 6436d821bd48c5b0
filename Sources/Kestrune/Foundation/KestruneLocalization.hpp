#pragma once

#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Platform/SharedInstances.hpp"

#include <memory>
#include <string>

namespace kestrune {

// The interface language the application shows ("en"); views that pick a resource by language
// observe it.
// The one shared instance holds "en" for the whole process; nothing in the application changes it.
class KestruneLocalization final : public ObservableObject {
public:
    static KestruneLocalization& shared() {
        static SharedInstance<KestruneLocalization> instance;
        return instance.get([] { return std::make_shared<KestruneLocalization>(); });
    }

    PublishedIfChanged<std::string> language{*this, "en"};
};

}  // namespace kestrune
