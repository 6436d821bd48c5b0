/*
 * Checks the parts that decide which updates are offered: matching a feed item to a channel,
 * loading the chosen channel, comparing versions, and keeping skipped versions across a manual
 * check. Channel names and the installed build are matched as exact text. The keeper works as a
 * pair of calls, a note before the check and a restore after it, so its test changes the defaults
 * between the two.
 */
#include "Kestrune/Updates/ChannelSwitchVersionComparator.hpp"
#include "Kestrune/Updates/KestruneReleaseChannel.hpp"
#include "Kestrune/Updates/SkippedUpdateKeeper.hpp"
#include "Kestrune/Updates/UpdateChannelPreference.hpp"
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

using Channel = KestruneReleaseChannel;

TEST(ReleaseChannelTest, AcceptsItemsOfItsOwnChannelExactly) {
    struct Case {
        Channel channel;
        std::optional<std::string> item;
        bool accepted;
    };
    // An item without a channel belongs to stable and is refused by beta. Case counts, so "Stable"
    // and "Beta" are accepted by neither.
    const Case cases[] = {
        {Channel::stable, std::nullopt, true}, {Channel::stable, "stable", true}, {Channel::stable, "beta", false},
        {Channel::stable, "Stable", false},    {Channel::beta, "beta", true},     {Channel::beta, std::nullopt, false},
        {Channel::beta, "Beta", false},        {Channel::beta, "stable", false},  {Channel::stable, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(accepts(c.channel, c.item), c.accepted) << toString(c.channel) << " / " << c.item.value_or("(none)");
    }
}

class UpdateChannelPreferenceTest : public testing::PlatformTest {};

TEST_F(UpdateChannelPreferenceTest, LoadsOnlyAnExactChannelName) {
    struct Case {
        std::optional<PlistValue> stored;
        Channel installed;
        Channel expected;
    };
    // A stored value that is not an exact name gives way to the installed build's channel: "Beta"
    // on a stable build loads stable, and a stored true on a beta build loads beta.
    const Case cases[] = {
        {PlistValue("beta"), Channel::stable, Channel::beta},    {PlistValue("stable"), Channel::beta, Channel::stable},
        {PlistValue("Beta"), Channel::stable, Channel::stable},  {std::nullopt, Channel::beta, Channel::beta},
        {PlistValue(true), Channel::beta, Channel::beta},        {PlistValue(""), Channel::stable, Channel::stable},
    };
    for (const auto& c : cases) {
        if (c.stored) {
            defaults().set(UpdateChannelPreference::kKey, *c.stored);
        } else {
            // The rows share one set of defaults, so a row without a value must remove what the
            // row before it stored.
            defaults().remove(UpdateChannelPreference::kKey);
        }
        EXPECT_EQ(UpdateChannelPreference::load(defaults(), c.installed), c.expected);
    }
}

TEST(ChannelSwitchVersionComparatorTest, OnlyTheInstalledBuildAgainstItselfCountsAsNewer) {
    const ChannelSwitchVersionComparator comparator("200");
    // Ascending means that the second version is the newer one. The installed build therefore
    // counts as an update of itself, which lets the same build number be offered from the other
    // channel.
    EXPECT_EQ(comparator.compare("200", "200"), VersionOrder::ascending);
    EXPECT_EQ(comparator.compare("200", "210"), VersionOrder::ascending);
    EXPECT_EQ(comparator.compare("210", "200"), VersionOrder::descending);
    EXPECT_EQ(comparator.compare("300", "300"), VersionOrder::same) << "equal texts that are not the installed build";
    // The texts differ, so the special case does not apply and the standard order decides, in
    // which a trailing zero makes no difference.
    EXPECT_EQ(comparator.compare("200", "200.0"), VersionOrder::same) << "only exact texts count";
    // Everything else is the standard order, betas included.
    const ChannelSwitchVersionComparator beta("1.8.3beta11");
    // The exact match comes before the standard order here too. In that order 11 ranks above 2 as
    // a number, not as text, and a beta comes before its own release: 1.8.3beta11 lies after 1.8.2
    // and before 1.8.3.
    EXPECT_EQ(beta.compare("1.8.3beta11", "1.8.3beta11"), VersionOrder::ascending);
    EXPECT_EQ(beta.compare("1.8.3beta11", "1.8.3beta2"), VersionOrder::descending);
    EXPECT_EQ(beta.compare("1.8.3beta11", "1.8.3"), VersionOrder::ascending);
    EXPECT_EQ(beta.compare("1.8.3beta11", "1.8.2"), VersionOrder::descending);
}

class SkippedUpdateKeeperTest : public testing::PlatformTest {};

TEST_F(SkippedUpdateKeeperTest, RestoresOnlyTheValuesThatWentMissing) {
    // The binding names exactly three keys, so adding or removing one in the keeper stops this
    // test from compiling.
    const auto [skipped, major, subrelease] = SkippedUpdateKeeper::keys;
    SkippedUpdateKeeper keeper(defaults());
    defaults().set(skipped, "150");
    defaults().set(major, "2");
    defaults().set(subrelease, "1.5");
    keeper.noteBeforeManualCheck();
    ASSERT_TRUE(keeper.saved);
    EXPECT_EQ(keeper.saved->size(), 3u);
    // The cycle removes one, changes one and leaves one.
    defaults().remove(skipped);
    // A value written during the cycle is newer than the note, so the restore must leave "3" alone
    // and not bring "2" back.
    defaults().set(major, "3");
    keeper.restoreIfCleared();
    EXPECT_EQ(defaults().string(skipped), std::optional<std::string>("150"));
    EXPECT_EQ(defaults().string(major), std::optional<std::string>("3"));
    EXPECT_EQ(defaults().string(subrelease), std::optional<std::string>("1.5"));
    // The note serves a single restore; kept longer, it could bring back values that were removed
    // on purpose later.
    EXPECT_FALSE(keeper.saved);

    // Nothing noted: an empty map, and the restore writes nothing.
    for (const char* key : SkippedUpdateKeeper::keys) defaults().remove(key);
    keeper.noteBeforeManualCheck();
    // An empty map is still a note: it says that nothing was stored, which differs from having no
    // note at all.
    ASSERT_TRUE(keeper.saved);
    EXPECT_TRUE(keeper.saved->empty());
    keeper.restoreIfCleared();
    for (const char* key : SkippedUpdateKeeper::keys) EXPECT_FALSE(defaults().contains(key));
    EXPECT_FALSE(keeper.saved);

    // A restore without a note does nothing.
    defaults().set(skipped, "1");
    keeper.restoreIfCleared();
    defaults().remove(skipped);
    // The restore two lines up must not have picked up "1" as a note of its own, or this one would
    // write it back.
    keeper.restoreIfCleared();
    EXPECT_FALSE(defaults().contains(skipped));
}

}  // namespace
}  // namespace kestrune
