/*
 * Feeds line-based request texts to TrackedNativeRequest::parse and checks which ones it refuses
 * and what it reads from the rest. Each text is written as a list of lines, from the version tag
 * through the mode, the mask word and the flags to mask titles or exclusion options. All parsing
 * here goes through one small catalog built in the test, so the option rules can be checked
 * against known rows. A final test turns the modes into their raw strings and back.
 */
#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Kestrune/Widget/TrackedNativeRequest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {

using Mode = TrackedNativeRequest::Mode;

// A few catalog rows: options with and without a Lightroom key, and the groups that have flags.
const SyncExclusionCatalog& requestCatalog() {
    // The fifth column holds the Lightroom key. Point Color leaves it empty, and the refused v8
    // request naming pointColor depends on that. The object is static, so the returned reference
    // stays valid for every parse.
    static const SyncExclusionCatalog instance(
        "Basic\texposure\t\tExposure\tAgCameraRawNamedSettings/SaveNamedDialog/Exposure\tExposure2012\n"
        "Curve\tcurve\t\tCurve\tAgCameraRawNamedSettings/SaveNamedDialog/ToneCurve\tToneCurve*\n"
        "Color Mixer\tpointColor\t\tPoint Color\t\tPointColors*\n"
        "Transform\ttransform\t\tTransform\tAgCameraRawNamedSettings/SaveNamedDialog/Transform\tUpright*\n"
        "Masks\tmasks\t\tMasks\tAgCameraRawNamedSettings/SaveNamedDialog/MaskGroup\tMaskGroupBasedCorrections\n");
    return instance;
}

std::string join(const std::vector<std::string>& lines) {
    std::string text;
    // The separator goes in front of every line but the first, so an empty last element leaves the
    // text ending in a line feed. The v8 case with an empty option line needs exactly that.
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

std::optional<TrackedNativeRequest> parse(const std::string& text) { return TrackedNativeRequest::parse(text, requestCatalog()); }

TEST(TrackedNativeRequestTest, RefusesEveryTextThatBreaksARule) {
    // Many of these differ in one detail from a text accepted in the next test: v7 manualMasks is
    // refused with a third flag of 1 and read with 0, and v5 allWithoutMasks is refused with
    // "masks" and read with "no-masks".
    const std::string refused[] = {
        join({"v5", "T", "allWithoutMasks", "masks", "0", "0", "0"}),
        join({"v4", "T", "allWithoutMasks", "no-masks", "0", "0", "0"}),
        join({"v4", "T", "tracked", "masks", "0", "1", "0", "Mask 1", "Mask 2"}) + "\n",  // the last title is empty
        join({"v4", "T", "tracked", "masks", "0", "0", "0"}),                              // no mask title
        join({"v4", "T", "all", "masks", "0", "0", "0", "Mask 1"}),                       // a title in mode all
        join({"v4", "T", "all", "masks", "0", "0"}),                                      // six lines
        join({"v7", "T", "manualMasks", "no-masks", "0", "0", "1"}),
        join({"v7", "T", "manualAll", "no-masks", "0", "0", "0", "extra"}),
        join({"v8", "T", "all", "no-masks", "0", "0", "0"}),
        join({"v8", "T", "all", "no-masks", "0", "0", "0", "exposure", "more"}),
        join({"v8", "T", "all", "no-masks", "0", "0", "0", ""}),
        join({"v8", "T", "all", "no-masks", "0", "0", "0", "unknown"}),
        join({"v8", "T", "all", "no-masks", "0", "0", "0", "exposure,exposure"}),
        join({"v8", "T", "all", "no-masks", "0", "0", "0", "pointColor"}),  // no Lightroom key
        join({"v8", "T", "all", "no-masks", "0", "0", "0", "transform"}),   // has a flag of its own
        join({"v7", "T", "all", "no-masks", "0", "0", "0"}),
        join({"v8", "T", "manualMasks", "no-masks", "0", "0", "0", "exposure"}),
        join({"v8", "T", "tracked", "masks", "0", "0", "0", "exposure"}),
        join({"v4", "T", "manualAll", "no-masks", "0", "0", "0"}),
        join({"v4", "T", "all", "masks", "true", "0", "0"}),
        join({"v4", "T", "all", "masks", "01", "0", "0"}),
        join({"v4", "T", "all", "masks", " 0", "0", "0"}),
        join({"v4", "T", "all", "Masks", "0", "0", "0"}),
        join({"v4", "", "all", "masks", "0", "0", "0"}),
        join({"v4", "T", "All", "masks", "0", "0", "0"}),
        join({"v1", "T", "all", "masks"}),
        join({"v6", "T", "all", "masks", "0", "0", "0"}),
        join({"v2", "T", "all"}),
        "",
    };
    // The rows carry no name, so the refused text itself is printed to identify a failing case.
    for (const auto& text : refused) EXPECT_FALSE(parse(text)) << text;
}

TEST(TrackedNativeRequestTest, ReadsEachFormatsLines) {
    auto v5 = parse(join({"v5", "T5", "allWithoutMasks", "no-masks", "0", "0", "0"}));
    ASSERT_TRUE(v5);
    EXPECT_EQ(v5->mode, Mode::allWithoutMasks);
    EXPECT_TRUE(v5->masks.empty());
    EXPECT_FALSE(v5->expectsMaskDecision);
    EXPECT_TRUE(v5->copiesAll() && v5->withoutMasks() && !v5->manual());

    // The three flags stand in the order transform, crop, retouch, so 0, 1, 0 excludes the crop
    // alone.
    auto v4 = parse(join({"v4", "T4", "tracked", "masks", "0", "1", "0", "Mask 1", " Mask 2"}));
    ASSERT_TRUE(v4);
    EXPECT_EQ(v4->masks, (std::vector<std::string>{"Mask 1", " Mask 2"})) << "titles are kept as written, in order";
    EXPECT_TRUE(v4->excludeCrop);
    EXPECT_FALSE(v4->excludeTransform || v4->excludeRetouch);
    EXPECT_TRUE(v4->expectsMaskDecision);

    // v3 has two flags, which makes six lines a complete request here, while the same length is
    // refused under v4.
    auto v3 = parse(join({"v3", "T3", "all", "masks", "1", "1"}));
    ASSERT_TRUE(v3);
    EXPECT_TRUE(v3->excludeTransform && v3->excludeCrop);
    EXPECT_FALSE(v3->excludeRetouch) << "v3 carries no third flag";

    // v2 has no flags at all, so the line right after the mask word is already the first title.
    auto v2 = parse(join({"v2", "T2", "tracked", "no-masks", "Mask 1"}));
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->masks, std::vector<std::string>{"Mask 1"});
    EXPECT_FALSE(v2->excludeTransform || v2->excludeCrop || v2->excludeRetouch);

    auto v7 = parse(join({"v7", "T7", "manualMasks", "no-masks", "0", "0", "0"}));
    ASSERT_TRUE(v7);
    EXPECT_TRUE(v7->manual() && !v7->copiesAll());

    // withoutMasks() holds although the fourth line says "masks": in mode manualAll the mask word
    // does not change it.
    auto v8 = parse(join({"v8", "T8", "manualAll", "masks", "0", "0", "1", "curve,exposure"}));
    ASSERT_TRUE(v8);
    EXPECT_EQ(v8->exclusionOptions, (std::set<std::string>{"curve", "exposure"}));
    EXPECT_TRUE(v8->excludeRetouch);
    EXPECT_TRUE(v8->manual() && v8->copiesAll() && v8->withoutMasks());
}

TEST(TrackedNativeRequestTest, ModesRoundTripThroughTheirRawValues) {
    for (auto mode : {Mode::tracked, Mode::all, Mode::allWithoutMasks, Mode::manualMasks, Mode::manualAll}) {
        EXPECT_EQ(TrackedNativeRequest::modeFromRawValue(TrackedNativeRequest::rawValue(mode)), mode);
    }
    // "manual" begins two of the valid names; a raw value has to match as a whole.
    EXPECT_FALSE(TrackedNativeRequest::modeFromRawValue("manual"));
}

}  // namespace
}  // namespace kestrune
