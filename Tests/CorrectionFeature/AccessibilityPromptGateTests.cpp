/*
 * Checks the two ways of asking for the Accessibility permission against a simulated session that
 * counts prompts and records log lines. A request reports the current trust, prompts when it is
 * missing and logs one line; a check reports the same trust without either effect.
 */
#include "Support/PlatformTest.hpp"

#include "CorrectionFeature/AccessibilityPromptGate.hpp"

namespace kestrune {
namespace {

class AccessibilityPromptGateTest : public testing::PlatformTest {
protected:
    SimulatedSession& session() { return sim().session(); }
};

TEST_F(AccessibilityPromptGateTest, RequestPromptsOnlyWhenUntrustedAndLogsTheAnswer) {
    struct Case {
        bool trusted;
        int prompts;
        const char* message;
    };
    const Case cases[] = {
        {true, 0, "Accessibility prompt requested by setup-button: trusted=true"},
        {false, 1, "Accessibility prompt requested by setup-button: trusted=false"},
    };
    for (const auto& c : cases) {
        session().setTrusted(c.trusted);
        // Both rows share one session, so prompts and log lines are measured as differences from
        // these counts.
        int promptsBefore = session().promptCount();
        std::size_t linesBefore = sim().logRecords().size();
        EXPECT_EQ(AccessibilityPromptGate::request("setup-button"), c.trusted);
        EXPECT_EQ(session().promptCount() - promptsBefore, c.prompts) << c.trusted;
        auto records = sim().logRecords();
        // Must hold before back() is used, which needs a non-empty list.
        ASSERT_EQ(records.size(), linesBefore + 1);
        EXPECT_EQ(records.back().subsystem, "com.kestrune.app");
        EXPECT_EQ(records.back().category, "Permissions");
        EXPECT_EQ(records.back().level, LogLevel::info);
        EXPECT_EQ(records.back().message, c.message);
    }
}

TEST_F(AccessibilityPromptGateTest, EveryRequestAsksAgain) {
    EXPECT_FALSE(AccessibilityPromptGate::request("setup-button"));
    EXPECT_FALSE(AccessibilityPromptGate::request("setup-button"));
    // A refused request is not remembered: two calls give two prompts.
    EXPECT_EQ(session().promptCount(), 2);
}

TEST_F(AccessibilityPromptGateTest, CheckNeverPromptsNorLogs) {
    EXPECT_FALSE(AccessibilityPromptGate::check("click-monitor"));
    session().setTrusted(true);
    EXPECT_TRUE(AccessibilityPromptGate::check("click-monitor"));
    // Covers both checks above, the untrusted and the trusted one.
    EXPECT_EQ(session().promptCount(), 0);
    EXPECT_TRUE(sim().logRecords().empty());
}

}  // namespace
}  // namespace kestrune
