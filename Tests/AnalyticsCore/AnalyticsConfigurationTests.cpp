/*
 * Checks which analytics configurations may yield an upload address and how the user's consent is
 * stored and read back. A configuration passes from JSON text through decode, which checks
 * structure and types, to batchURL, which has a value only when schema, token and host pass.
 * Consent sits in a UserDefaults store as separate answer and version entries, and the version
 * decides whether the answer counts. The migration test first needs an answer without a version,
 * because a stored version stops the migration.
 */
#include "AnalyticsCore/AnalyticsConfiguration.hpp"
#include "AnalyticsCore/AnalyticsConsent.hpp"

#include "Platform/UserDefaults.hpp"
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

class AnalyticsConfigurationTest : public testing::PlatformTest {
protected:
    // The ten characters after the prefix are the shortest accepted length. The host is read from
    // builtInOrigin on each call, so a configuration made while an override is active carries the
    // overridden origin and still matches it.
    static AnalyticsConfiguration valid() {
        return AnalyticsConfiguration{1, "phc_" + std::string(10, 'a'), AnalyticsConfiguration::builtInOrigin()};
    }
};

TEST_F(AnalyticsConfigurationTest, OnlyAWellFormedConfigurationOfTheBuiltInOriginHasABatchURL) {
    const std::string origin = AnalyticsConfiguration::builtInOrigin();
    EXPECT_EQ(origin, "https://eu.i.posthog.com");
    EXPECT_EQ(valid().batchURL(), origin + "/batch/");
    std::string upper = origin;
    // The cast to unsigned char is needed because toupper is undefined for negative char values
    // other than EOF. The result differs from the origin only in case, so its refusal shows that
    // hosts are compared exactly.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::int64_t schema;
        std::string token;
        std::string host;
        bool accepted;
    };
    // Refused rows break one rule at a time. The token needs 10 to 160 characters after "phc_", so
    // 9 and 161 fail on length alone. The dot and space rows have 11 characters there, which
    // leaves the character itself as the cause, and the row without a prefix has the same total
    // length of 14 as a valid token.
    const Case cases[] = {
        {"schema 2", 2, "phc_abcdefghij", origin, false},
        {"origin with a slash", 1, "phc_abcdefghij", origin + "/", false},
        {"origin in upper case", 1, "phc_abcdefghij", upper, false},
        {"another host", 1, "phc_abcdefghij", "https://us.i.posthog.com", false},
        {"9 after the prefix", 1, "phc_" + std::string(9, 'x'), origin, false},
        {"10 after the prefix", 1, "phc_" + std::string(10, 'x'), origin, true},
        {"160 after the prefix", 1, "phc_" + std::string(160, 'Z'), origin, true},
        {"161 after the prefix", 1, "phc_" + std::string(161, 'Z'), origin, false},
        {"every allowed character", 1, "phc_AZaz09_-AZaz09_-", origin, true},
        {"a dot", 1, "phc_abcde.fghij", origin, false},
        {"a space", 1, "phc_abcde fghij", origin, false},
        {"no prefix", 1, "abcdefghijklmn", origin, false},
        {"another prefix", 1, "phx_abcdefghij", origin, false},
    };
    for (const auto& c : cases) {
        AnalyticsConfiguration configuration{c.schema, c.token, c.host};
        EXPECT_EQ(configuration.batchURL().has_value(), c.accepted) << c.name;
    }
    // A test's origin replaces the built-in one for the installed platform only.
    AnalyticsConfiguration::overrideBuiltInOrigin("https://127.0.0.1:4443");
    // An empty result would pass this check too, since an empty optional never equals a string.
    // The exact comparison that follows proves that an address is still produced.
    EXPECT_FALSE(valid().batchURL() == origin + "/batch/");
    EXPECT_EQ(valid().batchURL(), "https://127.0.0.1:4443/batch/");
    // Passing no value takes the override back. Without this step builtInOrigin would go on
    // returning the local address.
    AnalyticsConfiguration::overrideBuiltInOrigin(std::nullopt);
    EXPECT_EQ(AnalyticsConfiguration::builtInOrigin(), origin);
}

TEST_F(AnalyticsConfigurationTest, TheResourceNeedsAllThreeKeysWithTheirTypes) {
    auto decoded = AnalyticsConfiguration::decode(
        R"({"schema":1,"projectToken":"phc_abcdefghij","host":"https://eu.i.posthog.com","comment":"ignored"})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, (AnalyticsConfiguration{1, "phc_abcdefghij", "https://eu.i.posthog.com"}));
    EXPECT_EQ(AnalyticsConfiguration::decode(decoded->encoded()), decoded);
    // The refused texts are, in order: host missing, schema as text, token as a number, an array
    // instead of an object, text that is not JSON, and empty text. Decoding does not convert
    // types, so "1" is not taken for 1.
    for (const char* text : {R"({"schema":1,"projectToken":"phc_abcdefghij"})",
                             R"({"schema":"1","projectToken":"phc_abcdefghij","host":"https://eu.i.posthog.com"})",
                             R"({"schema":1,"projectToken":7,"host":"https://eu.i.posthog.com"})",
                             R"([1,"phc_abcdefghij","https://eu.i.posthog.com"])", "schema=1", ""}) {
        EXPECT_FALSE(AnalyticsConfiguration::decode(text)) << text;
    }
}

TEST_F(AnalyticsConfigurationTest, DecideStoresTheAnswerTheDateAndTheVersionAndCanChange) {
    UserDefaults& store = defaults();
    EXPECT_FALSE(AnalyticsConsent::hasDecision(store));
    EXPECT_FALSE(AnalyticsConsent::enabled(store));
    // A refusal is a decision as well: hasDecision turns true while enabled stays false. Callers
    // therefore need both calls to tell "not asked yet" from "said no".
    AnalyticsConsent::decide(false, store, 1.7e9);
    EXPECT_TRUE(AnalyticsConsent::hasDecision(store));
    EXPECT_FALSE(AnalyticsConsent::enabled(store));
    // The keys are spelled out instead of taken from the constants of AnalyticsConsent, so a
    // changed key name, which would orphan answers already stored, fails here.
    EXPECT_EQ(store.object("usageAnalyticsConsentDate"), PlistValue(PlistValue::Date::fromUnixSeconds(1.7e9)));
    EXPECT_EQ(store.object("usageAnalyticsConsentVersion"), PlistValue(1));
    AnalyticsConsent::decide(true, store, 1.7e9 + 5);
    EXPECT_TRUE(AnalyticsConsent::enabled(store));
}

TEST_F(AnalyticsConfigurationTest, StoredValuesOfOtherTypesReadAsNoDecisionOrARefusal) {
    struct Case {
        const char* name;
        std::optional<PlistValue> answer;
        std::optional<PlistValue> version;
        bool decided;
        bool enabled;
    };
    // Only version 1 makes an answer count, so true with version 2 reads as undecided. With
    // version 1 in place the decision stands whatever the answer holds, but only true or the
    // number 1 enables; the number 2, a text or a missing answer reads as a refusal.
    const Case cases[] = {
        {"true without a version", PlistValue(true), std::nullopt, false, false},
        {"true with version 2", PlistValue(true), PlistValue(2), false, false},
        {"true with version 1", PlistValue(true), PlistValue(1), true, true},
        {"the number 1", PlistValue(1), PlistValue(1), true, true},
        {"the number 2", PlistValue(2), PlistValue(1), true, false},
        {"the text true", PlistValue("true"), PlistValue(1), true, false},
        {"no answer", std::nullopt, PlistValue(1), true, false},
    };
    for (const auto& c : cases) {
        UserDefaults& store = defaults();
        // The rows share one store. Without these removals the last row would find the text left
        // by the row before it and would not test a missing answer.
        store.remove(AnalyticsConsent::key);
        store.remove(AnalyticsConsent::decisionKey);
        if (c.answer) store.set(AnalyticsConsent::key, *c.answer);
        if (c.version) store.set(AnalyticsConsent::decisionKey, *c.version);
        EXPECT_EQ(AnalyticsConsent::hasDecision(store), c.decided) << c.name;
        EXPECT_EQ(AnalyticsConsent::enabled(store), c.enabled) << c.name;
    }
}

TEST_F(AnalyticsConfigurationTest, ALegacyChoiceIsAdoptedFromThePersistentDomainOnly) {
    UserDefaults& store = defaults();
    const std::string domain = store.domain();
    // This is the legacy shape: an answer with no version beside it. It does not enable anything
    // until the migration adds the version.
    store.set(AnalyticsConsent::key, PlistValue(true));
    EXPECT_FALSE(AnalyticsConsent::enabled(store));
    AnalyticsConsent::migrateLegacyChoice(store, domain);
    EXPECT_TRUE(AnalyticsConsent::hasDecision(store));
    EXPECT_TRUE(AnalyticsConsent::enabled(store));
    EXPECT_FALSE(store.object(AnalyticsConsent::dateKey)) << "no decision date is written";

    // Any stored version blocks the migration, whatever its value.
    store.set(AnalyticsConsent::key, PlistValue(false));
    store.set(AnalyticsConsent::decisionKey, PlistValue(2));
    // The version stays at 2 instead of being raised to 1's meaning, so the stored answer remains
    // undecided after the call.
    AnalyticsConsent::migrateLegacyChoice(store, domain);
    EXPECT_EQ(store.object(AnalyticsConsent::decisionKey), PlistValue(2));
    EXPECT_FALSE(AnalyticsConsent::hasDecision(store));

    // A registered default is not the application's own answer; a text is no Boolean.
    store.remove(AnalyticsConsent::decisionKey);
    store.remove(AnalyticsConsent::key);
    store.registerDefaults({{AnalyticsConsent::key, PlistValue(true)}});
    AnalyticsConsent::migrateLegacyChoice(store, domain);
    EXPECT_FALSE(store.object(AnalyticsConsent::decisionKey));
    store.set(AnalyticsConsent::key, PlistValue("yes"));
    AnalyticsConsent::migrateLegacyChoice(store, domain);
    EXPECT_FALSE(store.object(AnalyticsConsent::decisionKey));
    // A number that stands for a Boolean is adopted, unlike the text before it. Here 0 becomes a
    // recorded refusal that compares equal to false.
    store.set(AnalyticsConsent::key, PlistValue(0));
    AnalyticsConsent::migrateLegacyChoice(store, domain);
    EXPECT_TRUE(AnalyticsConsent::hasDecision(store));
    EXPECT_EQ(store.object(AnalyticsConsent::key), PlistValue(false));
    // Another domain without the key changes nothing.
    store.remove(AnalyticsConsent::decisionKey);
    // The store's own domain still holds an answer without a version at this point, so it would be
    // adopted if the migration ignored its domain argument.
    AnalyticsConsent::migrateLegacyChoice(store, "com.example.other");
    EXPECT_FALSE(store.object(AnalyticsConsent::decisionKey));
}

}  // namespace
}  // namespace kestrune
