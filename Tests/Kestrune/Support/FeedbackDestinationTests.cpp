/*
 * Checks how typed texts become the JSON body of a feedback message or a report, which hosts yield
 * an endpoint, and how the answer to a POST becomes an outcome. Two helpers build the bodies with
 * fixed client fields and parse them back, so tests compare values, with nullopt for a refused
 * text. Sending is covered twice: a scripted client on virtual time shows the request and its
 * time-outs, and the curl client against a loopback server shows statuses and transport failures.
 * The host override outlives a single call, so a test that needs a host holds a
 * ScopedFeedbackHost, whose destructor clears it.
 */
#include "Kestrune/Support/FeedbackDestination.hpp"

#include "FeedbackTestSupport.hpp"
#include "Platform/CurlHttpsClient.hpp"
#include "Platform/Unicode.hpp"
#include "Support/LoopbackHttpsServer.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/PumpUntil.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>

namespace kestrune {
namespace {

using nlohmann::json;
using DestinationKind = FeedbackDestination::Kind;
using SendOutcome = FeedbackDestination::Outcome;
using testing::LoopbackHttpsServer;
using testing::ScopedFeedbackHost;

// Nullopt here means that no body was made. A body that is not valid JSON makes json::parse throw
// instead, so it fails the test and is not mistaken for a refusal.
std::optional<json> feedback(std::string_view message, std::string_view replyTo = "", DestinationKind kind = DestinationKind::idea) {
    auto body = FeedbackDestination::feedbackPayload(kind, message, replyTo, "1.2.3", "macOS Version 14.5 (Build 23F79)", "en");
    if (!body) return std::nullopt;
    return json::parse(*body);
}

std::optional<json> report(std::string_view message, std::string_view steps = "", std::string_view replyTo = "",
                           std::optional<std::string> diagnostics = std::nullopt,
                           const std::vector<ReportAttachment>& attachments = {}) {
    // Given in upper case on purpose of coverage: the report body test expects the same id in
    // lower case.
    auto id = Uuid::parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    auto body = FeedbackDestination::reportPayload(message, steps, replyTo, *id, diagnostics, attachments, "1.2.3",
                                                   "macOS Version 14.5 (Build 23F79)", "en");
    if (!body) return std::nullopt;
    // Compact: nothing between the tokens.
    EXPECT_EQ(*body, json::parse(*body).dump());
    return json::parse(*body);
}

// nlohmann's default object is a sorted map, so the names come out alphabetically whatever order
// the body was built in. Expected lists must be written in that order.
std::vector<std::string> keys(const json& object) {
    std::vector<std::string> names;
    for (const auto& [key, value] : object.items()) names.push_back(key);
    return names;
}

// Takes a piece of several bytes, such as an emoji sequence, which the fill constructor of
// std::string cannot repeat.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t index = 0; index < times; ++index) text += piece;
    return text;
}

TEST(FeedbackDestinationTest, KindsAreIdeaQuestionOtherByTheirExactTexts) {
    std::vector<std::string> names;
    for (DestinationKind kind : FeedbackDestination::allCases) names.emplace_back(FeedbackDestination::toString(kind));
    // Vectors compare in order, so this pins the order of allCases as well as the texts.
    EXPECT_EQ(names, (std::vector<std::string>{"Idea", "Question", "Other"}));
    for (DestinationKind kind : FeedbackDestination::allCases) {
        EXPECT_EQ(FeedbackDestination::kindFromString(FeedbackDestination::toString(kind)), kind);
    }
    // The lookup neither folds case nor trims, and an unknown text gives nullopt, not a default
    // kind.
    for (const char* other : {"idea", "QUESTION", " Other", "", "Bug"}) {
        EXPECT_EQ(FeedbackDestination::kindFromString(other), std::nullopt) << other;
    }
}

TEST(FeedbackDestinationTest, EndpointsExistOnlyForAHostThatFormsAnAddress) {
    struct Case {
        std::string host;
        std::optional<std::string> feedback;
        std::optional<std::string> report;
    };
    // A host may bring a port, but nothing that would land in another part of the URL: a path, a
    // user, a query or a fragment. Port 99999 lies above the highest port, 65535, and an IPv6
    // address needs both brackets. An underscore is accepted, an empty label as in "a..b" is not.
    const std::vector<Case> cases{
        {"feedback.kestrune.app", "https://feedback.kestrune.app/v1/feedback", "https://feedback.kestrune.app/v1/report"},
        {"127.0.0.1:8443", "https://127.0.0.1:8443/v1/feedback", "https://127.0.0.1:8443/v1/report"},
        {"", std::nullopt, std::nullopt},
        {"two words", std::nullopt, std::nullopt},
        {"host.test/extra", std::nullopt, std::nullopt},
        {"user@host.test", std::nullopt, std::nullopt},
        {"host.test?x=1", std::nullopt, std::nullopt},
        {"host.test#top", std::nullopt, std::nullopt},
        {"[::1]", "https://[::1]/v1/feedback", "https://[::1]/v1/report"},
        {"[::1]:8443", "https://[::1]:8443/v1/feedback", "https://[::1]:8443/v1/report"},
        {"my_host.test", "https://my_host.test/v1/feedback", "https://my_host.test/v1/report"},
        {"feedback.test:abc", std::nullopt, std::nullopt},
        {"feedback.test:99999", std::nullopt, std::nullopt},
        {":443", std::nullopt, std::nullopt},
        {"a..b", std::nullopt, std::nullopt},
        {"[::1", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The override lasts for one pass of the loop, so no case sees the host of the case before
        // it, and the check after the loop sees none.
        ScopedFeedbackHost host(c.host);
        EXPECT_EQ(FeedbackDestination::endpoint(), c.feedback) << c.host;
        EXPECT_EQ(FeedbackDestination::reportEndpoint(), c.report) << c.host;
        EXPECT_EQ(FeedbackDestination::isReady(), c.feedback.has_value()) << c.host;
    }
    // The build's own host is empty: nothing can be sent.
    EXPECT_EQ(FeedbackDestination::endpoint(), std::nullopt);
}

TEST(FeedbackDestinationTest, TheFeedbackBodyCarriesTheTrimmedTextsAndTheClientFields) {
    auto body = feedback("  \n Lovely app.\n\tThanks!  \n", "  me@example.org \n", DestinationKind::question);
    ASSERT_TRUE(body);
    // Comparing the whole object also catches a field that should not be there. The line break and
    // tab inside the message stay, because trimming touches just the two ends.
    EXPECT_EQ(*body, (json{{"kind", "Question"},
                           {"message", "Lovely app.\n\tThanks!"},
                           {"version", "1.2.3"},
                           {"system", "macOS Version 14.5 (Build 23F79)"},
                           {"language", "en"},
                           {"replyTo", "me@example.org"}}));
    // An empty or blank reply address is left out.
    for (const char* blank : {"", "   ", "\n\t"}) {
        auto without = feedback("Hello", blank);
        ASSERT_TRUE(without);
        EXPECT_FALSE(without->contains("replyTo")) << '"' << blank << '"';
    }
    // A blank message gives no body.
    for (const char* blank : {"", "   ", " \n\r\n\t \u2028"}) {
        // The last blank text ends in U+2028, a line separator of three bytes in UTF-8, so
        // trimming has to know Unicode white space and not just the ASCII kind.
        EXPECT_EQ(feedback(blank), std::nullopt);
        EXPECT_EQ(report(blank), std::nullopt);
    }
}

TEST(FeedbackDestinationTest, TextsAreCutAfterTwoThousandUserPerceivedCharacters) {
    // In UTF-8 this is 18 bytes: three emoji of four bytes and two joiners of three. A cut counted
    // in bytes or code points would split it.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character, five code points
    struct Case {
        const char* name;
        std::string typed;
        std::string sent;
    };
    // An accented "e" here is two code points, so a limit on code points would keep 1000 of them,
    // not 2000. In the "trimmed first" case, cutting before trimming would keep three spaces and
    // 1997 letters, and so lose three letters that fit.
    const std::vector<Case> cases{
        {"ascii", repeated("a", 2500), repeated("a", 2000)},
        {"emoji", repeated(family, 2001), repeated(family, 2000)},
        {"accents", repeated("e\u0301", 2003), repeated("e\u0301", 2000)},
        {"trimmed first", "   " + repeated("b", 2000) + "   ", repeated("b", 2000)},
        {"exactly at the limit", repeated("\u00E9", 2000), repeated("\u00E9", 2000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto body = feedback(c.typed);
        ASSERT_TRUE(body);
        EXPECT_EQ((*body)["message"], c.sent);
        // The same text goes in as message and as steps, which shows that both fields have their
        // own limit of 2000 and do not share one.
        auto problem = report(c.typed, c.typed);
        ASSERT_TRUE(problem);
        EXPECT_EQ((*problem)["message"], c.sent);
        EXPECT_EQ((*problem)["steps"], c.sent);
    }
    EXPECT_EQ(Unicode::characterCount(family + "x"), 2u);
}

// Bytes that are not UTF-8 cannot be encoded: the body is none, however long the text, and never
// sent with them replaced. Bytes past the cut are gone before the encoding.
TEST(FeedbackDestinationTest, ATextThatIsNotUtf8WithinTheCutGivesNoBody) {
    const std::string bad = "\xE9";  // Latin-1 "é"
    // The bad byte is tried near the start, at the very start, and as the 2000th character, the
    // last place that survives the cut. One such byte counts as one character here.
    for (const std::string& typed : {"Caf" + bad, bad + repeated("a", 2500), repeated("a", 1999) + bad + "bc"}) {
        SCOPED_TRACE(typed.size());
        EXPECT_EQ(feedback(typed), std::nullopt);
        EXPECT_EQ(report(typed), std::nullopt);
        EXPECT_EQ(report("Hi", typed), std::nullopt) << "the steps";
    }
    // Now the bad byte is character 2001. It is cut away before encoding, so the body exists and
    // holds the 2000 letters in front of it.
    auto body = feedback(repeated("a", 2000) + bad);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["message"], repeated("a", 2000));
}

TEST(FeedbackDestinationTest, AReplyAddressMustMatchThePatternAsAWhole) {
    // Letters outside ASCII pass on both sides of the @, and a last label of two letters is long
    // enough.
    for (const char* valid : {"me@example.org", "first.last@mail.example.co.uk", "a+b@c.de", "\u00FC@ex\u00E4mple.de",
                              "x@y.zz"}) {
        EXPECT_TRUE(FeedbackDestination::isValidReplyAddress(valid)) << valid;
        EXPECT_TRUE(feedback("Hi", valid)) << valid;
    }
    for (const char* invalid : {"me @example.org", "meexample.org", "@example.org", "me@", "me@example",
                                "me@example.o", "me@ex@ample.org", "me@.org", "\"me\"@example.org",
                                "me@example.org, you@example.org", "<me@example.org>", "me@exam\\ple.org",
                                "me@example.org\nx"}) {
        EXPECT_FALSE(FeedbackDestination::isValidReplyAddress(invalid)) << invalid;
        // A bad address refuses the whole body. It is not dropped silently, which would send the
        // message without a way to answer it.
        EXPECT_EQ(feedback("Hi", invalid), std::nullopt) << invalid;
        EXPECT_EQ(report("Hi", "", invalid), std::nullopt) << invalid;
        EXPECT_TRUE(FeedbackDestination::replyInvalid(std::string("  ") + invalid)) << invalid;
    }
    // A blank field means that no address was given, which is allowed, so it does not count as
    // invalid.
    EXPECT_FALSE(FeedbackDestination::replyInvalid("  "));
}

TEST(FeedbackDestinationTest, TheReportBodyHoldsOnlyWhatWasGiven) {
    // The steps are blank and the diagnostics are an empty string, not nullopt. Both fields are
    // left out, just as when nothing was passed.
    auto bare = report("It froze.", " \n ", "", std::string());
    ASSERT_TRUE(bare);
    EXPECT_EQ(keys(*bare), (std::vector<std::string>{"language", "message", "reportID", "system", "version"}));
    EXPECT_EQ((*bare)["reportID"], "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");

    const std::string diagnostics = "{\n  \"code\": \"manual_report\"\n}\n";
    // The picture bytes contain a zero, so the string is given its length of 5; otherwise it would
    // end after three bytes. The fourth file is there to be dropped, as a report carries three.
    std::vector<ReportAttachment> files{
        {Uuid::random(), "one.txt", "text/plain", "hello"},
        {Uuid::random(), "empty.log", "text/plain", ""},
        {Uuid::random(), "shot.jpg", "image/jpeg", std::string("\xFF\xD8\xFF\x00\x01", 5)},
        {Uuid::random(), "four.txt", "text/plain", "left out"},
    };
    auto full = report("It froze.", "  Opened Develop.  ", " me@example.org ", diagnostics, files);
    ASSERT_TRUE(full);
    EXPECT_EQ((*full)["steps"], "Opened Develop.");
    EXPECT_EQ((*full)["replyTo"], "me@example.org");
    EXPECT_EQ((*full)["diagnostics"], diagnostics);  // neither trimmed nor cut
    // The data is Base64 with padding: the five bytes of "hello" become eight characters ending in
    // "=". The slashes in the picture's data show the standard alphabet, not the URL variant. An
    // empty file keeps its entry, with empty data.
    EXPECT_EQ((*full)["attachments"], (json::array({
                                          {{"name", "one.txt"}, {"type", "text/plain"}, {"data", "aGVsbG8="}},
                                          {{"name", "empty.log"}, {"type", "text/plain"}, {"data", ""}},
                                          {{"name", "shot.jpg"}, {"type", "image/jpeg"}, {"data", "/9j/AAE="}},
                                      })));
    auto absent = report("It froze.", "", "", std::nullopt);
    ASSERT_TRUE(absent);
    EXPECT_FALSE(absent->contains("diagnostics"));
    EXPECT_FALSE(absent->contains("attachments"));
}

// The requests as sent, on virtual time.
class FeedbackSendTest : public testing::PlatformTest {
protected:
    // The scripted client belongs to the simulated platform; tests queue its answers before
    // sending and read the recorded requests afterwards.
    ScriptedHttpsClient& https() { return *sim().scriptedHttps(); }
    ScopedFeedbackHost host_;
};

TEST_F(FeedbackSendTest, PostsJsonWithTheSessionsTimeOutsAndFailsWhenNoAnswerComes) {
    https().enqueue(ScriptedHttpsClient::silence());
    // A list and not a single value, so that a second call of the callback would show.
    std::vector<SendOutcome> outcomes;
    FeedbackDestination::send("{\"a\":1}", *FeedbackDestination::endpoint(), [&](SendOutcome o) { outcomes.push_back(o); });
    ASSERT_EQ(https().requests().size(), 1u);
    const HttpsRequest& sent = https().requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, "https://feedback.test/v1/feedback");
    EXPECT_EQ(sent.headers, (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"}}));
    EXPECT_EQ(sent.body, "{\"a\":1}");
    EXPECT_EQ(sent.idleTimeout, 15);
    EXPECT_EQ(sent.totalTimeout, 25);

    // 14.9 seconds is just under the idle limit of 15, and 0.2 more makes 15.1. The failure
    // therefore comes from the idle limit, well before the total limit of 25.
    sim().advance(14.9);
    EXPECT_TRUE(outcomes.empty());
    sim().advance(0.2);
    EXPECT_EQ(outcomes, std::vector<SendOutcome>{SendOutcome::failed});
    EXPECT_EQ(https().requests().size(), 1u);  // nothing retried
}

// The statuses against a loopback HTTPS server, through the real client.
class FeedbackLoopbackTest : public ::testing::Test {
protected:
    // The handler reads status_ when a request arrives, so a test chooses the next answer by
    // setting it before it posts. The port is known once server_ exists, which is why host_ is
    // built from it last.
    FeedbackLoopbackTest()
        : server_([this](const LoopbackHttpsServer::Request& request) {
              // Answers 200, so a client that followed a redirect would report "sent" and the 301
              // and 302 cases would fail.
              if (request.path == "/elsewhere") return LoopbackHttpsServer::Response{200};
              // The 65,536 bytes of filler give the client a sizeable body to receive, while the
              // expected outcome depends on the status alone.
              LoopbackHttpsServer::Response response{status_.load(), std::string(64 * 1024, 'x')};
              if (status_ / 100 == 3) response.headers = {{"Location", server_.url("/elsewhere")}};
              return response;
          }),
          sim_(options()),
          host_("127.0.0.1:" + std::to_string(server_.port())) {}

    // Runs while the fixture is still being constructed, so it may use server_, which is declared
    // before sim_, but not sim_ or host_. The factory captures its own authority value, not the
    // fixture.
    SimulatedPlatform::Options options() {
        SimulatedPlatform::Options options;
        auto authority = server_.authority();
        options.makeHttpsClient = [authority](RunLoop& loop) {
            return std::make_unique<CurlHttpsClient>(loop, CurlHttpsClient::Options{authority});
        };
        return options;
    }
    // Makes an asynchronous send look like a plain call by pumping the run loop until the callback
    // has stored its outcome. If none comes in time, the expectation fails and nullopt is
    // returned. Passing a session replaces the client that send would otherwise use.
    std::optional<SendOutcome> post(const std::string& url, HttpsClient* session = nullptr) {
        std::optional<SendOutcome> outcome;
        auto done = [&](SendOutcome o) { outcome = o; };
        if (session) {
            FeedbackDestination::send("{\"kind\":\"Idea\"}", url, done, *session);
        } else {
            FeedbackDestination::send("{\"kind\":\"Idea\"}", url, done);
        }
        EXPECT_TRUE(testing::pumpUntil(sim_, [&] { return outcome.has_value(); }));
        return outcome;
    }

    // Members are constructed in this order, and the constructor relies on it: sim_ needs the
    // server's authority and host_ needs its port. Being atomic, status_ can be changed by the
    // test while the handler reads it.
    std::atomic<int> status_{200};
    LoopbackHttpsServer server_;
    SimulatedPlatform sim_;
    ScopedFeedbackHost host_;
};

TEST_F(FeedbackLoopbackTest, OnlyTwoHundredIsSentAndFourTwentyNineIsRateLimited) {
    struct Case {
        int status;
        SendOutcome outcome;
    };
    // Success is the exact status 200, not the 2xx range, so 201 and 204 count as failures.
    const std::vector<Case> cases{{200, SendOutcome::sent},   {429, SendOutcome::rateLimited}, {201, SendOutcome::failed},
                                  {204, SendOutcome::failed}, {301, SendOutcome::failed},      {302, SendOutcome::failed},
                                  {400, SendOutcome::failed}, {500, SendOutcome::failed},      {503, SendOutcome::failed}};
    for (const auto& c : cases) {
        status_ = c.status;
        EXPECT_EQ(post(*FeedbackDestination::endpoint()), c.outcome) << c.status;
    }
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), cases.size());  // redirects were not followed, nothing was retried
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/v1/feedback");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("Cookie"), "");
        EXPECT_EQ(request.body, "{\"kind\":\"Idea\"}");
    }
}

TEST_F(FeedbackLoopbackTest, TransportFailuresAreFailed) {
    // A server whose certificate is not trusted.
    CurlHttpsClient untrusting(sim_.runLoop());
    // This client was built without the authority that options() hands over. The server is the one
    // that answers the other tests, so the certificate check is what differs.
    EXPECT_EQ(post(*FeedbackDestination::reportEndpoint(), &untrusting), SendOutcome::failed);
    // A port where nothing listens.
    EXPECT_EQ(post("https://127.0.0.1:1/v1/report"), SendOutcome::failed);
    // The refused handshake ends before an HTTP request is sent, so the server has recorded
    // nothing.
    EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace kestrune
