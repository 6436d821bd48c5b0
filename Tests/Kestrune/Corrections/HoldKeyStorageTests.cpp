// The five hold keys as stored: exposure, white balance and crop (the correction services) and
// brush size and feather (the brush scrubs). Every reader returns a key, and no two collide.
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Keyboard/CorrectionPreferencePolicy.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Support/PlatformTest.hpp"

#include <set>

namespace kestrune {
namespace {

using testing::PlatformTest;

class HoldKeyStorageTest : public PlatformTest {
protected:
    // Adds to what is already stored and clears nothing, so a test that stores several sets in
    // turn must remove the earlier keys itself.
    void store(const PlistValue::Dictionary& values) {
        for (const auto& [key, value] : values) defaults().set(key, value);
    }
    // exposure, white balance, crop, brush size, brush feather
    std::vector<std::uint16_t> codes() {
        // The order matches the expected lists below. The flag of brushKey picks the brush: false
        // for size, true for feather.
        return {CorrectionPreferencePolicy::activationKey(defaults()).keyCode, CorrectionPreferencePolicy::whiteBalanceKey(defaults()).keyCode,
                CorrectionPreferencePolicy::cropKey(defaults()).keyCode, CorrectionPreferencePolicy::brushKey(defaults(), false).keyCode,
                CorrectionPreferencePolicy::brushKey(defaults(), true).keyCode};
    }
};

// Each row stores some keys and lists all five resolved codes, since one stored key can push
// another off its default. In "X and R taken: T" nothing is stored for crop: its default X (7)
// belongs to exposure and R (15) to white balance, so crop ends at T (17).
TEST_F(HoldKeyStorageTest, StoredKeysResolveWithoutEverColliding) {
    struct Case {
        const char* name;
        PlistValue::Dictionary stored;
        std::vector<std::uint16_t> expected;  // W=13 E=14 Q=12 X=7 R=15 T=17 Z=6 D=2 F=3 G=5 H=4 V=9 `=50
    };
    // Between the brush keys a valid stored choice outranks a default: feather stored as 6 moves
    // size from Z to D (2). When both are stored as 3, feather keeps it and size goes to Z. Codes
    // outside 16 bits must be refused before they are narrowed, as 70000 would wrap to 4464 and
    // 65536 to 0. A code stored as 14.0 is a floating-point value and counts as absent, though its
    // number would fit.
    const Case cases[] = {
        {"fresh settings", {}, {13, 14, 7, 6, 50}},
        {"exposure on E: white balance falls back to Q", {{"correctionActivationKeyCode", 14}}, {14, 12, 7, 6, 50}},
        {"white balance stored equal to the exposure key", {{"correctionWBKey", 13}}, {13, 14, 7, 6, 50}},
        {"crop equal to the exposure key falls back to X", {{"correctionCropKey", 13}}, {13, 14, 7, 6, 50}},
        {"crop equal to white balance while X is taken: R",
         {{"correctionActivationKeyCode", 7}, {"correctionWBKey", 14}, {"correctionCropKey", 14}}, {7, 14, 15, 6, 50}},
        {"X and R taken: T", {{"correctionActivationKeyCode", 7}, {"correctionWBKey", 15}}, {7, 15, 17, 6, 50}},
        {"exposure on Z: brush size becomes D", {{"correctionActivationKeyCode", 6}}, {6, 14, 7, 2, 50}},
        {"both brush keys stored as F: size takes Z, feather keeps F",
         {{"brushSizeScrubKey", 3}, {"brushFeatherScrubKey", 3}}, {13, 14, 7, 6, 3}},
        {"feather on the size key's default: size skips Z",
         {{"brushFeatherScrubKey", 6}}, {13, 14, 7, 2, 6}},
        {"size on the grave accent key: feather walks on to F", {{"brushSizeScrubKey", 50}}, {13, 14, 7, 50, 3}},
        {"a brush key of a correction falls back", {{"brushFeatherScrubKey", 14}, {"brushSizeScrubKey", 7}},
         {13, 14, 7, 6, 50}},
        {"brush size code -1", {{"brushSizeScrubKey", -1}}, {13, 14, 7, 6, 50}},
        {"brush size code 70000", {{"brushSizeScrubKey", 70000}}, {13, 14, 7, 6, 50}},
        {"brush feather code 70000 is not counted by size", {{"brushFeatherScrubKey", 70000}, {"brushSizeScrubKey", 9}},
         {13, 14, 7, 9, 50}},
        {"brush size stored as a text counts as absent", {{"brushSizeScrubKey", "3"}}, {13, 14, 7, 6, 50}},
        {"correction codes of the wrong type", {{"correctionActivationKeyCode", 14.0}, {"correctionWBKey", true}, {"correctionCropKey", "15"}},
         {13, 14, 7, 6, 50}},
        {"unsupported and out-of-range correction codes",
         {{"correctionActivationKeyCode", 36}, {"correctionWBKey", -5}, {"correctionCropKey", 65536}}, {13, 14, 7, 6, 50}},
        {"Escape as white balance", {{"correctionWBKey", 53}}, {13, 14, 7, 6, 50}},
    };
    for (const auto& c : cases) {
        store(c.stored);
        auto resolved = codes();
        EXPECT_EQ(resolved, c.expected) << c.name;
        // Checked apart from the expected list, so a row whose own expectation repeats a code
        // fails too.
        EXPECT_EQ(std::set<std::uint16_t>(resolved.begin(), resolved.end()).size(), 5u) << c.name;
        // All rows share the settings of one test, so a key left behind would change how the next
        // row resolves.
        for (const auto& [key, value] : c.stored) defaults().remove(key);
    }
}

TEST_F(HoldKeyStorageTest, LabelsFollowTheirCodes) {
    // The exposure caption counts only while its "code" is the stored code.
    store({{"correctionActivationKeyCode", 33},
           {"correctionActivationKeyCaption", PlistValue::Dictionary{{"code", 33}, {"label", "ü"}}}});
    // Code 33 is accepted for exposure here together with its caption, and the recorded label
    // comes back with the key.
    EXPECT_EQ(CorrectionPreferencePolicy::activationKey(defaults()), (ScrubActivationKey{33, std::string("ü")}));
    // Five captions that must be ignored: one for another code, one whose code is a text, one
    // whose label is a number, one without a code, and one that is no dictionary at all.
    for (const PlistValue& caption : {PlistValue(PlistValue::Dictionary{{"code", 30}, {"label", "ü"}}),
                                      PlistValue(PlistValue::Dictionary{{"code", "33"}, {"label", "ü"}}),
                                      PlistValue(PlistValue::Dictionary{{"code", 33}, {"label", 7}}),
                                      PlistValue(PlistValue::Dictionary{{"label", "ü"}}), PlistValue("ü")}) {
        defaults().set("correctionActivationKeyCaption", caption);
        auto key = CorrectionPreferencePolicy::activationKey(defaults());
        // A bad caption costs the key its recorded label but not its code; label() then falls back
        // to the text "[" for code 33.
        EXPECT_EQ(key.keyCode, 33);
        EXPECT_EQ(key.recordedLabel, std::nullopt);
        EXPECT_EQ(key.label(), "[");
    }
    // Without a stored code the caption alone names no key.
    defaults().remove("correctionActivationKeyCode");
    defaults().set("correctionActivationKeyCaption", PlistValue::Dictionary{{"code", 33}, {"label", "ü"}});
    // The caption is well formed here, yet the result is the standard key: the caption can
    // describe a stored code but never stands in for one.
    EXPECT_EQ(CorrectionPreferencePolicy::activationKey(defaults()), ScrubActivationKey::standard());

    // The other keys keep a stored text label; a fallback key has none.
    store({{"correctionWBKey", 30}, {"correctionWBLabel", "+"}, {"brushFeatherScrubKey", 42},
           {"brushFeatherScrubLabel", "#"}, {"brushSizeScrubKey", 13}, {"brushSizeScrubLabel", "ß"}});
    EXPECT_EQ(CorrectionPreferencePolicy::whiteBalanceKey(defaults()), (ScrubActivationKey{30, std::string("+")}));
    EXPECT_EQ(CorrectionPreferencePolicy::brushKey(defaults(), true), (ScrubActivationKey{42, std::string("#")}));
    // Size is stored as 13, which is the exposure key again now that the exposure code has been
    // removed. Size therefore falls back to Z (6), and the stored "ß" must not follow it, because
    // that label belongs to the refused code.
    EXPECT_EQ(CorrectionPreferencePolicy::brushKey(defaults(), false), (ScrubActivationKey{6, std::nullopt}));
    // A label of the wrong type is dropped on its own; the stored code 30 stays in force.
    defaults().set("correctionWBLabel", 5);
    EXPECT_EQ(CorrectionPreferencePolicy::whiteBalanceKey(defaults()), (ScrubActivationKey{30, std::nullopt}));
}

TEST_F(HoldKeyStorageTest, TheExposureWriterStoresTheCaptionThenTheCode) {
    // Records one entry per settings change. The observer runs on the posting thread, during the
    // write itself, so it sees the state between the two writes; a queued delivery could find both
    // already done.
    std::vector<std::string> order;
    auto observer = platform().notifications.addObserver(kUserDefaultsDidChangeNotification, nullptr,
                                                         DeliveryQueue::postingThread, [&](const Notification&) {
                                                             // This tells the writes apart only because the test
                                                             // begins without a stored code: as long as the code
                                                             // is missing, the write just made was the caption.
                                                             order.push_back(defaults().contains("correctionActivationKeyCode")
                                                                                 ? "code"
                                                                                 : "caption");
                                                         });
    CorrectionPreferencePolicy::saveActivationKey(ScrubActivationKey{33, std::string("ü")}, defaults());
    // With the caption first, whoever reacts to the change of the code already finds the caption
    // that matches it. Exactly two entries also show that nothing else was written.
    EXPECT_EQ(order, (std::vector<std::string>{"caption", "code"}));
    EXPECT_EQ(defaults().dictionary("correctionActivationKeyCaption"),
              (PlistValue::Dictionary{{"code", 33}, {"label", "ü"}}));
    EXPECT_EQ(CorrectionPreferencePolicy::activationKey(defaults()), (ScrubActivationKey{33, std::string("ü")}));

    // A fixed-label key stores its table label.
    CorrectionPreferencePolicy::saveActivationKey(ScrubActivationKey{12, std::nullopt}, defaults());
    // The key was passed without a label, so "Q" was looked up for code 12. Caption and code are
    // both replaced, and nothing of the earlier key 33 remains.
    EXPECT_EQ(defaults().dictionary("correctionActivationKeyCaption"), (PlistValue::Dictionary{{"code", 12}, {"label", "Q"}}));
    EXPECT_EQ(defaults().object("correctionActivationKeyCode"), PlistValue(12));
}

}  // namespace
}  // namespace kestrune
