/*
 * Drives the editor rows for keys that are held down, one kind over a correction service and the
 * other over the brush size and brush feather settings. A test acts on a row by recording, saving,
 * clearing or toggling, then looks for the effect in the row, in the service or the stored
 * defaults, and in the page's hint. The rows are made with the page's context, and their refusals
 * show up as the model's active hint. The correction services are shared objects, so a key given
 * to one of them can block the row of another.
 */
#include "Kestrune/ShortcutEditor/HoldAssignmentRow.hpp"
#include "Support/BuildPaths.hpp"

#include "EditorPageTest.hpp"
#include "Kestrune/Connection/PluginInstallation.hpp"
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"

#include <filesystem>

namespace kestrune {
namespace {

using testing::kCommand;
using testing::kShift;
using testing::key;

// Key code 12 without modifiers, a key that the hold rows accept and that is none of their
// defaults.
const RecordedShortcut kQ = key(12, 0, "Q");

class HoldRowsTest : public testing::EditorPageTest {
protected:
    // The id is chosen by comparing addresses, so a service has to be the shared object itself.
    // One that is neither white balance nor crop gets "exposure".
    std::shared_ptr<HoldAssignmentRow> holdRow(CorrectionService& service) {
        const char* id = &service == &CorrectionService::whiteBalance() ? "wb"
                         : &service == &CorrectionService::crop()       ? "cropHold"
                                                                        : "exposure";
        return HoldAssignmentRow::make(service, id, model->context());
    }
    // The plug-in with its correction module in place: without it a correction refuses to switch on.
    void installCorrectionModule() {
        namespace fs = std::filesystem;
        // The built plug-in is copied into the main bundle's resources before the bundled
        // installer is asked for, so that there is something to install.
        fs::copy(fs::path(kestrune::testing::builtBundle()) / "Contents" / "Resources" / "Kestrune.lrplugin",
                 platform().mainBundle.resourcesPath() / "Kestrune.lrplugin", fs::copy_options::recursive);
        // A failed ASSERT leaves only this helper, not the calling test. The caller therefore has
        // to check for itself that the service went on.
        ASSERT_TRUE(PluginInstallation::run(PluginInstaller::bundled(), std::nullopt, [] { return false; }).ok());
    }
    BrushAssignmentRow brushRow(bool feather) { return BrushAssignmentRow(feather, model->context()); }
    // The hint the page shows after the row has looked at the service's message.
    std::optional<std::string> shownHint() {
        // The hint appears only after pending work has run, so reading it without settling first
        // could return the previous one.
        sim().settle();
        return model->activeHint();
    }
};

TEST_F(HoldRowsTest, EachRowShowsItsDefaultKeyAndTexts) {
    struct Case {
        const char* id;
        std::string title;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"exposure", "Exposure with pointer movement", "W"}, {"wb", "White balance with pointer movement", "E"},
        {"cropHold", "Straighten", "X"},                     {"size", "Brush size", "Z"},
        {"feather", "Brush feather", "`"},
    };
    // Nothing has been recorded or stored at this point, so the rows show their default keys.
    auto exposure = holdRow(CorrectionService::shared());
    auto wb = holdRow(CorrectionService::whiteBalance());
    auto crop = holdRow(CorrectionService::crop());
    auto size = brushRow(false);
    auto feather = brushRow(true);
    const std::map<std::string, std::pair<std::string, std::string>> shown = {
        {"exposure", {exposure->title(), exposure->key().label()}}, {"wb", {wb->title(), wb->key().label()}},
        {"cropHold", {crop->title(), crop->key().label()}},         {"size", {size.title(), size.key().label()}},
        {"feather", {feather.title(), feather.key().label()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(shown.at(c.id).first, c.title);
        EXPECT_EQ(shown.at(c.id).second, c.label);
    }
    EXPECT_EQ(feather.key().keyCode, 50);
    // The clear button's title tells what the next clear will do: with the default key in place
    // there is nothing to restore, so it switches the mode off.
    EXPECT_EQ(exposure->clearTitle(), "Turn this mode off") << "the default key is in place";
    EXPECT_EQ(size.clearTitle(), "Turn this mode off");
}

TEST_F(HoldRowsTest, ClearingRestoresTheDefaultKeyOrSwitchesTheModeOff) {
    installCorrectionModule();
    auto& service = CorrectionService::shared();
    service.setEnabled(true);
    // The steps below need a mode that is on, so the test stops here with the service's message if
    // switching on was refused.
    ASSERT_TRUE(service.enabled.get()) << service.message.get();
    auto row = holdRow(service);
    row->record(kQ);
    EXPECT_EQ(row->key().keyCode, 12);
    EXPECT_EQ(row->clearTitle(), "Restore the default key");
    // The first clear only takes the key back from 12 to the default 13 and leaves the mode on;
    // the second, with the default in place, switches it off.
    row->clear();
    EXPECT_EQ(row->key().keyCode, 13);
    EXPECT_TRUE(row->enabled());
    EXPECT_EQ(row->clearTitle(), "Turn this mode off");
    row->clear();
    EXPECT_FALSE(row->enabled());
    EXPECT_FALSE(defaults().boolean("correctionExposureEnabled"));
    EXPECT_EQ(row->opacity(), 0.48);
    EXPECT_EQ(row->keyHint(), "Turn on this assignment to edit it.");
    // Switching on again succeeds because the correction module was installed at the start.
    row->toggle();
    EXPECT_TRUE(row->enabled());
    EXPECT_FALSE(row->keyHint());
}

TEST_F(HoldRowsTest, RefusalsAreShownAsHintsOncePerChange) {
    auto& wbService = CorrectionService::whiteBalance();
    auto wb = holdRow(wbService);
    // Shift-1 never becomes a hold key: the recorder refuses it, and so does the row.
    EXPECT_FALSE(ShortcutRecorder::holdModeAccepts(key(18, kShift, "!")));
    wb->record(key(18, kShift, "!"));
    EXPECT_EQ(shownHint(), HoldAssignmentRow::kModifierMessage);
    // Key code 14 is the default E, so the refused key left the row as it was.
    EXPECT_EQ(wb->key().keyCode, 14);

    // Another correction's key: refused with the service's message in the editor's words ("Key" reads
    // "Shortcut"), once per change.
    const std::string exposureHolds = "Shortcut already assigned: Exposure with pointer movement";
    wb->record(key(13, 0, "W"));
    EXPECT_EQ(shownHint(), exposureHolds);
    // The hint is removed by hand so that a new one would be noticed. The second W meets the same
    // refusal, the message does not change, and the page stays without a hint.
    model->setActiveHint(std::nullopt);
    wb->record(key(13, 0, "W"));
    EXPECT_FALSE(shownHint()) << "the same refusal again shows nothing new";
    EXPECT_EQ(wb->key().keyCode, 14);

    // A switched-on brush scrub's key.
    defaults().set("brushSizeScrubEnabled", PlistValue(true));
    wb->record(key(6, 0, "Z"));
    EXPECT_EQ(shownHint(), "Shortcut already assigned: Brush size");

    // Restoring the default key that another correction now holds keeps the key the row had.
    auto crop = holdRow(CorrectionService::crop());
    // Crop has to leave its default X first, or clearing would switch the mode off instead of
    // trying to restore the key.
    crop->record(kQ);
    CorrectionService::shared().setActivationKey(*ScrubActivationKey::make(7, std::nullopt));
    // Makes sure that exposure really took key code 7, crop's default; without that the clear
    // below would succeed and prove nothing.
    EXPECT_EQ(CorrectionService::shared().activationKey->keyCode, 7);
    crop->clear();
    // The restore to 7 is refused as a whole: crop keeps 12 and does not end up without a key.
    EXPECT_EQ(crop->key().keyCode, 12);
    EXPECT_EQ(shownHint(), exposureHolds);

    // A refused switch-on (no correction module here) leaves the row off and explains itself.
    crop->toggle();
    EXPECT_FALSE(crop->enabled());
    EXPECT_FALSE(defaults().boolean("correctionCropEnabled"));
    EXPECT_EQ(shownHint(), "Connect the correction module to Lightroom.");
}

TEST_F(HoldRowsTest, TheRecorderIsInHoldModeForTheRowsId) {
    auto row = holdRow(CorrectionService::crop());
    auto recorder = row->recorder();
    EXPECT_EQ(recorder.assignmentID, "cropHold");
    EXPECT_TRUE(recorder.holdMode);
    EXPECT_EQ(recorder.title, "X");
    EXPECT_EQ(recorder.recordingTitle, "\u2328");
    // The recorder's callback writes through to the shared service, so the new key is there
    // without another call on the row.
    recorder.onRecord(kQ);
    EXPECT_EQ(CorrectionService::crop().activationKey->keyCode, 12);
    // A key a command holds is a conflict the recorder asks about.
    storeState({{"masking", kQ}});
    EXPECT_TRUE(holdRow(CorrectionService::shared())->recorder().conflict(kQ));
}

TEST_F(HoldRowsTest, BrushRowsWriteTheirSettingsAndEndARunningScrub) {
    // Both scrubs go through the same steps, each with its own settings prefix and its own
    // controller.
    for (bool feather : {false, true}) {
        const std::string prefix = feather ? "brushFeatherScrub" : "brushSizeScrub";
        SCOPED_TRACE(prefix);
        auto& scrub = feather ? BrushSizeScrubController::feather() : BrushSizeScrubController::shared();
        // Taken before the first write, as the starting point for counting the writes at the end.
        const std::int64_t generation = scrub.generation();
        auto row = brushRow(feather);
        EXPECT_FALSE(row.enabled());
        EXPECT_EQ(row.opacity(), 0.48);
        EXPECT_EQ(row.keyHint(), "Turn on this assignment to edit it.");
        // The identity is the settings prefix and the row's revision, which starts at 0 and grows
        // with each write, so a changed row gets a new identity.
        EXPECT_EQ(row.identity(), prefix + "-0");

        row.toggle();
        EXPECT_TRUE(defaults().boolean(prefix + "Enabled"));
        EXPECT_TRUE(row.enabled());
        EXPECT_EQ(row.identity(), prefix + "-1") << "rebuilt after the write";

        row.save(kQ);
        EXPECT_EQ(defaults().integer(prefix + "Key"), 12);
        EXPECT_EQ(defaults().string(prefix + "Label"), "Q");
        EXPECT_EQ(row.clearTitle(), "Restore the default key");

        // Command-Q has the key code already stored, so it is the modifier alone that gets it
        // refused. The revision stays at 2, from the toggle and the first save.
        row.save(key(12, kCommand, "Q"));
        EXPECT_EQ(model->activeHint(), "Choose a key without modifiers.");
        EXPECT_EQ(row.revision(), 2) << "a refused key writes nothing";

        row.clear();
        // Clearing removes the stored key and label instead of writing the default over them, so
        // the row falls back to 50 for feather or 6 for size.
        EXPECT_FALSE(defaults().object(prefix + "Key"));
        EXPECT_FALSE(defaults().object(prefix + "Label"));
        EXPECT_EQ(row.key().keyCode, feather ? 50 : 6);
        EXPECT_TRUE(row.enabled());
        row.clear();
        EXPECT_FALSE(row.enabled()) << "with the default key in place, clearing switches the scrub off";
        // The four writes are the toggle, the accepted save and the two clears; the refused save
        // does not count.
        EXPECT_EQ(scrub.generation(), generation + 4) << "every write ends the running scrub and drops its cache";
        // Without this the hint of the first pass would still be there in the second, and its
        // check for the same text would pass by itself.
        model->setActiveHint(std::nullopt);
    }
}

}  // namespace
}  // namespace kestrune
