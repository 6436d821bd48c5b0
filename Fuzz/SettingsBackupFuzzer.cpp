// A settings file ("Kestrune Settings", .kestrunesettings) the user imports, from any version or
// any other program. What it accepts holds only settings that travel; applied, they are held and
// written so that the next launch reads them; exported again, they read back as they were (dates
// to the whole second, as the file's XML form keeps them), or the export refuses.
#include "FuzzSupport.hpp"

#include "Kestrune/Settings/SettingsBackup.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/UserDefaults.hpp"
#include "Support/PlistFixtures.hpp"

#include <cstdint>

using namespace kestrune;

namespace {

constexpr double kExported = 1800000000.0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& sim = fuzz::simulatedPlatform();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = SettingsBackup::parse(bytes);
    auto* contents = std::get_if<SettingsBackup::Contents>(&parsed);
    if (!contents) return 0;
    FUZZ_CHECK(!contents->settings.empty());
    FUZZ_CHECK(contents->preview.count == static_cast<int>(contents->settings.size()));
    for (const auto& [key, value] : contents->settings) FUZZ_CHECK(SettingsBackup::isExportable(key));

    auto& defaults = UserDefaults::standard();
    defaults.removePersistentDomain(defaults.domain());
    const SettingsBackup backup{defaults, defaults.domain()};
    backup.apply(contents->settings);
    FUZZ_CHECK(backup.exportableSettings() == contents->settings);
    NotificationCenter center;
    UserDefaultsStorage nextLaunch(sim.home().preferences(), center);
    FUZZ_CHECK(nextLaunch.persistentDomain(defaults.domain()) == contents->settings);

    const PlistValue settings(contents->settings);
    auto exported = backup.exportData("1.0", kExported);
    if (!exported) {
        FUZZ_CHECK(!settings.encodeXml());
        return 0;
    }
    auto again = SettingsBackup::parse(*exported);
    auto* reread = std::get_if<SettingsBackup::Contents>(&again);
    FUZZ_CHECK(reread && PlistValue(reread->settings) == withWholeSecondDates(settings));
    FUZZ_CHECK(reread->preview.exported == kExported && reread->preview.appVersion == "1.0");
    return 0;
}
