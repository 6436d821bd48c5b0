// A settings file as the next launch meets it: loaded, read by the settings readers, changed and
// written, then loaded again. A file that reads keeps every value; one that does not is set aside
// byte for byte; what is written always reads back. The readers turn any stored value into what
// they show without ending the process: a number read takes only numbers, and an integer read
// of a number no integer holds is 0.
#include "FuzzSupport.hpp"

#include "AnalyticsCore/AnalyticsConsent.hpp"
#include "Kestrune/Support/SupportDiagnostics.hpp"
#include "Platform/Files.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/UserDefaults.hpp"

#include <cmath>
#include <cstdint>
#include <memory>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& sim = fuzz::simulatedPlatform();
    const auto folder = sim.home().preferences();
    std::filesystem::remove_all(folder);
    Files::createDirectory(folder);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto file = folder / "com.kestrune.app.plist";
    FUZZ_CHECK(Files::writeAtomically(file, bytes));
    const auto original = PlistValue::parse(bytes);

    NotificationCenter center;
    PlistValue::Dictionary expected;
    {
        UserDefaultsStorage storage(folder, center);
        auto& defaults = storage.standard();
        auto loaded = defaults.dictionaryRepresentation();
        if (original && original->isDictionary()) {
            FUZZ_CHECK(loaded == *original->dictionaryValue());
            FUZZ_CHECK(!storage.setAsideFile("com.kestrune.app"));
        } else {
            FUZZ_CHECK(loaded.empty());
            auto aside = storage.setAsideFile("com.kestrune.app");
            FUZZ_CHECK(aside && Files::readRegularFile(*aside, size + 1) == bytes);
        }
        for (const auto& [key, value] : loaded) {
            FUZZ_CHECK(defaults.number(key).has_value() == value.isNumber());
            if (const double* real = value.realValue(); real && !(std::fabs(*real) <= 1e19)) {
                FUZZ_CHECK(defaults.integer(key) == 0);
            }
            (void)defaults.string(key);
        }
        FUZZ_CHECK(SupportDiagnostics::updaterLines(defaults).size() == 2);
        FUZZ_CHECK(AnalyticsConsent::hasDecision(defaults) == (defaults.integer(AnalyticsConsent::decisionKey) == 1));
        defaults.set("fuzz.added", true);
        expected = defaults.dictionaryRepresentation();
    }
    UserDefaultsStorage next(folder, center);
    FUZZ_CHECK(next.standard().dictionaryRepresentation() == expected);
    FUZZ_CHECK(!next.setAsideFile("com.kestrune.app"));
    return 0;
}
