/*
 * Registers the program to start at login by writing a desktop entry below a given home folder,
 * and checks what status reports afterwards. Registering and unregistering return an error text,
 * or nothing on success. The status comes from the entry on disk, so a file in the way or a link
 * at that path changes the answer. Each test gets a temporary home, so the real one is not
 * touched.
 */
#include "Platform/LoginItems.hpp"

#include "Platform/Files.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

class AutostartLoginItemsTest : public ::testing::Test {
protected:
    testing::TemporaryFolder temporary{"kestrune-autostart"};
    // Refers to the path held by the member above, which must therefore be declared first.
    const std::filesystem::path& home = temporary.path();
};

TEST_F(AutostartLoginItemsTest, RegisteringWritesADesktopEntryInTheHomeInUse) {
    std::vector<std::string> opened;
    AutostartLoginItems items(home, "/opt/Kestrune \"Beta\".app/Contents/MacOS/kestrune",
                              [&](const std::string& url) { opened.push_back(url); });
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(items.registerMainApplication(), std::nullopt);
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
    EXPECT_EQ(items.entryPath(), home / ".config/autostart/com.kestrune.app.desktop");
    const auto entry = Files::readRegularFile(items.entryPath(), 4096).value_or("");
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    // The path is escaped twice: a quote gets a backslash for the quoted argument, and that
    // backslash is doubled for the entry's string value. In the file each inner quote thus follows
    // two backslashes.
    EXPECT_NE(entry.find("Exec=\"/opt/Kestrune \\\\\"Beta\\\\\".app/Contents/MacOS/kestrune\" --launched-as login\n"),
              std::string::npos)
        << entry;
    EXPECT_EQ(items.unregisterMainApplication(), std::nullopt);
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(items.unregisterMainApplication(), std::nullopt) << "already gone is no failure";
    items.openSystemSettingsLoginItems();
    EXPECT_EQ(opened, std::vector<std::string>{kLoginItemsSettingsURL});
}

TEST_F(AutostartLoginItemsTest, AFolderThatCannotBeMadeIsAnErrorAndALinkIsNoEntry) {
    // No opener is needed, as this test does not open the settings.
    AutostartLoginItems items(home, "/bin/kestrune", nullptr);
    // ".config" is a file: the folder cannot be made.
    ASSERT_TRUE(Files::writeAtomically(home / ".config", "x", 0600));
    EXPECT_EQ(items.registerMainApplication(), std::optional<std::string>("The autostart folder could not be created."));
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
    std::filesystem::remove(home / ".config");
    std::filesystem::create_directories(home / ".config/autostart");
    // Registration writes a regular file, so a link at the entry's path is not taken for one,
    // whatever it points to.
    std::filesystem::create_symlink("/etc/hostname", items.entryPath());
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered) << "a link planted there does not count";
}

}  // namespace
}  // namespace kestrune
