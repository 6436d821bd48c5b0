// The simulated Lightroom's catalog: the photos' Develop settings and ratings kept in a file of
// the home across runs of the simulation, and the menu items that change the photos and the
// selection (Auto Tone, Reset Crop, Select All and None, the Library's views).

#include "Platform/Files.hpp"
#include "Simulator/SimulatedLightroom.hpp"
#include "Support/PlatformTest.hpp"

#include <filesystem>

namespace kestrune {
namespace {

// Installs Lightroom in the Develop module but leaves it stopped, because the catalog file is read
// at the first start: a test that wants stored values must write the file before it calls start.
class SimulatedLightroomCatalogTest : public testing::PlatformTest {
protected:
    SimulatedLightroomCatalogTest() {
        lightroom().install();
        lightroom().setModule("develop");
    }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    SimulatedLightroomDevelop& develop() { return lightroom().develop(); }
    SimulatedLightroomDevelop::Photo& photo(std::size_t index) { return develop().photos().at(index); }
    std::string stored() { return Files::readRegularFile(lightroom().catalogFile(), 1 << 20).value_or("<none>"); }
    // Goes through the item's accessibility element, so the menu's own press action runs. A failed
    // ASSERT here leaves only this helper; the calling test goes on.
    void press(const std::string& item) {
        auto node = lightroom().menus().item(item);
        ASSERT_TRUE(node) << item;
        ASSERT_EQ(sim().accessibility().elementFor(node)->performAction(AXAction::press), kAXErrorSuccess) << item;
    }
};

TEST_F(SimulatedLightroomCatalogTest, ChangesAreWrittenAMomentLaterAndAtQuit) {
    lightroom().start(true);
    photo(0).setValue("Exposure2012", 1.25);
    photo(0).setValue("CropAngle", -3.5);
    photo(2).rating = 3;
    develop().changed();
    // The clock has not moved between the two calls or before the next check, so nothing is on
    // disk yet. One delay later a single file holds all three edits.
    develop().changed();
    EXPECT_EQ(stored(), "<none>");
    sim().advance(SimulatedLightroom::kCatalogSaveDelay);
    // After the header comes one line per setting that was changed: photo, key and value,
    // separated by tabs. Photo 4712 was not touched and has no line; a rating is kept like a
    // setting, under the key Rating.
    EXPECT_EQ(stored(), "simulated-catalog-v1\n4711\tExposure2012\t1.25\n4711\tCropAngle\t-3.5\n4713\tRating\t3\n");

    // A change still waiting when Lightroom quits is written then.
    photo(1).setValue("Temperature", 4800);
    develop().changed();
    // The clock is not advanced after the change, so only quitting can have written the line
    // checked next.
    lightroom().quit();
    EXPECT_NE(stored().find("4712\tTemperature\t4800\n"), std::string::npos) << stored();
}

TEST_F(SimulatedLightroomCatalogTest, TheFileIsReadBackAtTheFirstStart) {
    ASSERT_TRUE(Files::createDirectory(lightroom().catalogFile().parent_path()));
    // No photo is called 9999. Its line is passed over and the other four are still restored,
    // unlike an unknown setting or a bad value, which makes the whole file unreadable.
    ASSERT_TRUE(Files::writeAtomically(lightroom().catalogFile(),
                                       "simulated-catalog-v1\n4711\tExposure2012\t1.25\n4711\tCropAngle\t-3.5\n"
                                       "4713\tRating\t3\n4713\tTint\t12\n9999\tTint\t5\n"));
    lightroom().start(true);
    EXPECT_DOUBLE_EQ(photo(0).exposure, 1.25);
    EXPECT_DOUBLE_EQ(photo(0).angle, -3.5);
    EXPECT_EQ(photo(2).rating, 3);
    EXPECT_DOUBLE_EQ(photo(2).tint, 12);
    EXPECT_DOUBLE_EQ(photo(1).exposure, 0);
    EXPECT_EQ(*lightroom().fieldNode("Exposure")->storedValue(AXAttribute::value)->string(), "+1.25")
        << "the Develop panel shows the restored photo";

    // A new start of Lightroom within the run keeps what it holds.
    photo(0).setValue("Exposure2012", -1);
    // The file written above says 1.25 for this photo, so a restart that took its values again
    // would show 1.25 instead of -1.
    lightroom().restart(true);
    EXPECT_DOUBLE_EQ(photo(0).exposure, -1);
}

// Each parameter is the whole text of a catalog file that must be refused.
class SimulatedLightroomUnreadableCatalogTest : public SimulatedLightroomCatalogTest,
                                                public ::testing::WithParamInterface<const char*> {};

TEST_P(SimulatedLightroomUnreadableCatalogTest, IsKeptAsideAndTheCatalogStartsClean) {
    const std::string text = GetParam();
    const auto file = lightroom().catalogFile();
    const auto aside = std::filesystem::path(file.string() + ".unreadable");
    ASSERT_TRUE(Files::createDirectory(file.parent_path()));
    ASSERT_TRUE(Files::writeAtomically(file, text));
    lightroom().start(true);
    for (const auto& p : develop().photos()) {
        EXPECT_DOUBLE_EQ(p.exposure, 0);
        EXPECT_EQ(p.rating, 0);
    }
    // The refused text must survive byte for byte under the new name while the old name becomes
    // free: the file is moved, not copied.
    EXPECT_EQ(Files::readRegularFile(aside, 4096), text);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(sim().logged("The catalog file could not be read; it was kept as " + aside.string() +
                             " and the catalog starts clean"));

    // The next change writes a new file beside the one kept.
    photo(0).setValue("Exposure2012", 0.5);
    develop().changed();
    sim().advance(SimulatedLightroom::kCatalogSaveDelay);
    EXPECT_EQ(stored(), "simulated-catalog-v1\n4711\tExposure2012\t0.5\n");
    EXPECT_EQ(Files::readRegularFile(aside, 4096), text);
}

TEST_F(SimulatedLightroomCatalogTest, AFileKeptAsideBeforeIsNotReplaced) {
    const auto file = lightroom().catalogFile();
    ASSERT_TRUE(Files::createDirectory(file.parent_path()));
    // Takes the first name for a kept file, so the next unreadable catalog has to go to the name
    // ending in -2.
    ASSERT_TRUE(Files::writeAtomically(file.string() + ".unreadable", "kept the first time"));
    ASSERT_TRUE(Files::writeAtomically(file, "unreadable again"));
    lightroom().start(true);
    EXPECT_EQ(Files::readRegularFile(file.string() + ".unreadable", 4096), "kept the first time");
    EXPECT_EQ(Files::readRegularFile(file.string() + ".unreadable-2", 4096), "unreadable again");
    EXPECT_TRUE(sim().logged("The catalog file could not be read; it was kept as " + file.string() +
                             ".unreadable-2 and the catalog starts clean"));
}

// In order: a wrong header, a value that is not a number, an unknown setting, a rating of 7, a
// line without a value, and a last line without its line feed. One bad line is enough to refuse
// the file, even when its header is right.
INSTANTIATE_TEST_SUITE_P(Texts, SimulatedLightroomUnreadableCatalogTest,
                         ::testing::Values("something else\n", "simulated-catalog-v1\n4711\tExposure2012\tbright\n",
                                           "simulated-catalog-v1\n4711\tNoSuchSetting\t1\n",
                                           "simulated-catalog-v1\n4711\tRating\t7\n",
                                           "simulated-catalog-v1\n4711\tExposure2012\n",
                                           "simulated-catalog-v1\n4711\tExposure2012\t1.25"));

TEST_F(SimulatedLightroomCatalogTest, MenuItemsChangeThePhotosAndTheSelection) {
    lightroom().start(true);
    photo(0).setValue("CropAngle", 7.5);
    photo(0).setValue("Exposure2012", -2);
    photo(1).setValue("CropAngle", 4);

    press("Settings/Reset Crop");
    EXPECT_DOUBLE_EQ(photo(0).angle, 0);
    EXPECT_DOUBLE_EQ(photo(0).exposure, -2) << "only the crop";
    EXPECT_DOUBLE_EQ(photo(1).angle, 4) << "only the current photo";

    press("Develop/Auto Tone");
    // Auto Tone sets the exposure instead of adding to it: starting from -2, an addition would
    // give -1.55.
    EXPECT_DOUBLE_EQ(photo(0).exposure, 0.45);
    EXPECT_DOUBLE_EQ(photo(0).value("Highlights2012"), -24);

    press("Edit/Select All");
    EXPECT_EQ(lightroom().selectedPhotos(), 3);
    EXPECT_TRUE(lightroom().filmstrip().isSelected(2));
    press("Edit/Select None");
    // Select None clears the current photo as well, which a Command-click in the filmstrip does
    // not do.
    EXPECT_EQ(lightroom().selectedPhotos(), 0);
    EXPECT_FALSE(lightroom().filmstrip().isSelected(0));

    press("View/Loupe");
    EXPECT_EQ(lightroom().libraryView(), "loupe");
    press("View/Grid");
    EXPECT_EQ(lightroom().libraryView(), "grid");

    // The test never calls changed() itself, so the save must have been set off by the menu items.
    sim().advance(SimulatedLightroom::kCatalogSaveDelay);
    EXPECT_NE(stored().find("4711\tExposure2012\t0.45\n"), std::string::npos) << "menu edits are kept too: " << stored();
    // The reset angle is back at 0 and leaves no line. The search includes the photo's name
    // because photo 4712 still has an angle of 4.
    EXPECT_EQ(stored().find("4711\tCropAngle"), std::string::npos) << stored();
}

}  // namespace
}  // namespace kestrune
