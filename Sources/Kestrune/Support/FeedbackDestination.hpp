#pragma once

#include "Kestrune/Support/ReportAttachment.hpp"
#include "Platform/HttpsClient.hpp"
#include "Platform/Uuid.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The client of the maker's feedback service: its two endpoints, the two request bodies, and one
// send whose outcome the calling form shows at once. Nothing is queued, stored, retried or logged.
struct FeedbackDestination {
    enum class Kind { idea, question, other };
    static constexpr std::array<Kind, 3> allCases{Kind::idea, Kind::question, Kind::other};
    // "Idea", "Question", "Other"; and the kind of exactly one of these texts.
    static std::string_view toString(Kind kind);
    static std::optional<Kind> kindFromString(std::string_view text);

    enum class Outcome { sent, rateLimited, failed };

    // Texts typed for the service keep at most this many user-perceived characters.
    static constexpr std::size_t kMaximumCharacters = 2000;
    // A report carries at most this many attachments.
    static constexpr std::size_t kMaximumAttachments = 3;
    // Seconds without data, and for the whole exchange.
    static constexpr double kIdleTimeout = 15;
    static constexpr double kTotalTimeout = 25;

    // The service's host: the build setting KESTRUNE_FEEDBACK_HOST (empty by default), or a
    // test's.
    static std::string host();
    static void overrideHost(std::optional<std::string> host);
    // "https://<host>/v1/feedback" and "https://<host>/v1/report"; none when that text is no
    // address (an empty host included).
    static std::optional<std::string> endpoint();
    static std::optional<std::string> reportEndpoint();
    // Whether the feedback endpoint is present.
    static bool isReady();

    // The client fields both bodies carry: the short version string ("—" without one),
    // "macOS " + the system's version text, and the interface language.
    static std::string clientVersion();
    static std::string clientSystem();
    static std::string clientLanguage();

    // The text without white space and line breaks at either end.
    static std::string trimmed(std::string_view text);
    // Whether a trimmed, non-empty reply address has the form of an e-mail address, matched
    // whole.
    static bool isValidReplyAddress(std::string_view address);
    // Whether an address as typed blocks sending: not empty once trimmed, and not of that form.
    static bool replyInvalid(std::string_view typed);

    // The feedback body (compact JSON), or none when the trimmed message is empty, the reply
    // address is invalid, or the texts cannot be encoded. Pure.
    static std::optional<std::string> feedbackPayload(Kind kind, std::string_view message, std::string_view replyTo,
                                                      const std::string& version, const std::string& system,
                                                      const std::string& language);
    // The problem-report body (compact JSON), or none on the same grounds. Pure.
    static std::optional<std::string> reportPayload(std::string_view message, std::string_view steps,
                                                    std::string_view replyTo, const Uuid& reportID,
                                                    const std::optional<std::string>& diagnostics,
                                                    const std::vector<ReportAttachment>& attachments,
                                                    const std::string& version, const std::string& system,
                                                    const std::string& language);

    // The shared session: the platform's HTTPS client (ephemeral, no cookies, no cache, no
    // redirects followed).
    static HttpsClient& session();
    // The POST of `body` to `url` as sent.
    static HttpsRequest request(std::string body, std::string url);
    // 200 is sent, 429 rate limited, every other answer and every failure failed.
    static Outcome outcome(const HttpsResult& result);

    using Completion = std::function<void(Outcome)>;
    // Posts the body and hands the outcome to `completion` on the main thread; the answer's body is
    // not read. Main thread. The task may be dropped: the send then goes on and its outcome still
    // arrives.
    static std::shared_ptr<HttpsTask> send(std::string body, std::string url, Completion completion);
    static std::shared_ptr<HttpsTask> send(std::string body, std::string url, Completion completion,
                                           HttpsClient& session);
};

}  // namespace kestrune
