#include "Platform/Bundle.hpp"
#include "Platform/Files.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace kestrune {
namespace {

std::string infoPlist(const std::string& version) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.example.app</string>"
           "<key>CFBundleShortVersionString</key><string>" +
           version + "</string></dict></plist>\n";
}

TEST(BundleTest, EachLookReadsTheInfoFileAsItIsNow) {
    testing::TemporaryFolder temporary{"kestrune-bundle"};
    const auto bundle = temporary.path() / "Example.app";
    const auto info = bundle / "Contents" / "Info.plist";
    std::filesystem::create_directories(info.parent_path());
    EXPECT_TRUE(Bundle(bundle).infoDictionary().empty()) << "no Info.plist yet";

    ASSERT_TRUE(Files::writeAtomically(info, infoPlist("14.1")));
    Bundle kept(bundle);
    EXPECT_EQ(kept.shortVersion(), "14.1");
    EXPECT_EQ(kept.bundleIdentifier(), "com.example.app");
    EXPECT_EQ(Bundle(bundle).shortVersion(), "14.1") << "looked at again, unchanged";

    struct Case {
        const char* name;
        std::function<void()> change;
        const char* version;
    };
    const Case cases[] = {
        {"replaced whole", [&] { Files::writeAtomically(info, infoPlist("14.2")); }, "14.2"},
        {"rewritten in place", [&] { std::ofstream(info) << infoPlist("14.3"); }, "14.3"},
        {"no longer a property list", [&] { std::ofstream(info) << "not a property list"; }, ""},
        {"back again", [&] { Files::writeAtomically(info, infoPlist("15.0")); }, "15.0"},
        {"removed", [&] { std::filesystem::remove(info); }, ""},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(Bundle(bundle).shortVersion(), c.version) << c.name;
        kept.reload();
        EXPECT_EQ(kept.shortVersion(), c.version) << c.name << ", reloaded";
    }
}

TEST(BundleTest, TheResourcesFolderOnlyWhenItIsAFolder) {
    testing::TemporaryFolder temporary{"kestrune-bundle"};
    const Bundle bundle(temporary.path() / "Example.app");
    const auto resources = bundle.resourcesPath();
    EXPECT_FALSE(bundle.resourcesFolder()) << "missing";
    std::filesystem::create_directories(resources.parent_path());
    ASSERT_TRUE(Files::writeAtomically(resources, "a file"));
    EXPECT_FALSE(bundle.resourcesFolder()) << "a file in its place";
    std::filesystem::remove(resources);
    std::filesystem::create_directory(resources);
    EXPECT_EQ(bundle.resourcesFolder(), resources);
}

}  // namespace
}  // namespace kestrune
