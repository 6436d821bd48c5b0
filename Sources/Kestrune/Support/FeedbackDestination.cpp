/*
 * Builds the JSON bodies for feedback and problem reports, posts them over HTTPS and reduces the
 * answer to one of three outcomes. A caller takes an address from endpoint or reportEndpoint and a
 * body from the matching payload method, both of which can be none, and passes them to send. That
 * wraps them with request, hands them to the client and maps the result through outcome. The host
 * override is the mutable state kept here, guarded by a mutex; version, system and language come
 * into the payload methods as arguments.
 */
#include "Kestrune/Support/FeedbackDestination.hpp"

#include "Kestrune/Foundation/KestruneLocalization.hpp"
#include "Platform/Base64.hpp"
#include "Platform/Platform.hpp"
#include "Platform/ServiceAddress.hpp"
#include "Platform/Unicode.hpp"

#include <nlohmann/json.hpp>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#ifndef KESTRUNE_FEEDBACK_HOST
#define KESTRUNE_FEEDBACK_HOST ""
#endif

namespace kestrune {
namespace {

std::mutex hostMutex;
std::optional<std::string> hostOverride;

// The reply-address pattern, compiled once; matchers are made per use, so any thread may test.
const icu::RegexPattern* replyPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        std::unique_ptr<icu::RegexPattern> made(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(R"(^[^\s@<>(),;:"\\]+@[^\s@<>(),;:"\\]+\.[^\s@<>(),;:"\\]{2,}$)"), 0, where,
            status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return pattern.get();
}

// Compact JSON of the object, or none when a text is not UTF-8.
std::optional<std::string> compact(const nlohmann::json& object) {
    try {
        return object.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::string_view FeedbackDestination::toString(Kind kind) {
    switch (kind) {
        case Kind::idea: return "Idea";
        case Kind::question: return "Question";
        case Kind::other: return "Other";
    }
    // Reached only by a value outside the enumerators.
    return "Other";
}

std::optional<FeedbackDestination::Kind> FeedbackDestination::kindFromString(std::string_view text) {
    // Comparing against toString keeps both directions in step when a kind is renamed. The match
    // is exact, so "idea" gives none.
    for (Kind kind : allCases) {
        if (toString(kind) == text) return kind;
    }
    return std::nullopt;
}

std::string FeedbackDestination::host() {
    std::lock_guard lock(hostMutex);
    // Returned by value, so the caller holds nothing that a later override could change. A present
    // override wins whatever its text; passing none to overrideHost brings the build setting back.
    return hostOverride.value_or(KESTRUNE_FEEDBACK_HOST);
}

void FeedbackDestination::overrideHost(std::optional<std::string> host) {
    std::lock_guard lock(hostMutex);
    hostOverride = std::move(host);
}

std::optional<std::string> FeedbackDestination::endpoint() { return ServiceAddress::parsedHttps(host(), "/v1/feedback"); }
std::optional<std::string> FeedbackDestination::reportEndpoint() { return ServiceAddress::parsedHttps(host(), "/v1/report"); }
bool FeedbackDestination::isReady() { return endpoint().has_value(); }

std::string FeedbackDestination::clientVersion() {
    return Platform::current().mainBundle.infoString("CFBundleShortVersionString").value_or("\u2014");
}

std::string FeedbackDestination::clientSystem() {
    return "macOS " + Platform::current().screenCapture.operatingSystemVersionString();
}

std::string FeedbackDestination::clientLanguage() { return KestruneLocalization::shared().language.get(); }

std::string FeedbackDestination::trimmed(std::string_view text) { return Unicode::trimmed(text); }

bool FeedbackDestination::isValidReplyAddress(std::string_view address) {
    const icu::RegexPattern* pattern = replyPattern();
    // The UTF-8 test must come before the conversion: fromUTF8 turns malformed bytes into U+FFFD,
    // which the pattern would accept as an ordinary character.
    if (!pattern || !Unicode::isValidUtf8(address)) return false;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(address.data(), static_cast<int32_t>(address.size())));
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to the string rather than copying it, so `unicode` has to be a named
    // local that outlives it.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(unicode, status));
    if (U_FAILURE(status) || !matcher) return false;
    const bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

bool FeedbackDestination::replyInvalid(std::string_view typed) {
    const std::string address = trimmed(typed);
    // A blank field does not block sending, as the reply address is optional: "  " gives false,
    // "a@b" gives true.
    return !address.empty() && !isValidReplyAddress(address);
}

std::optional<std::string> FeedbackDestination::feedbackPayload(Kind kind, std::string_view message,
                                                                std::string_view replyTo, const std::string& version,
                                                                const std::string& system,
                                                                const std::string& language) {
    const std::string text = trimmed(message);
    const std::string reply = trimmed(replyTo);
    // The form's replyInvalid applies the same test to the reply address, so what it lets through
    // is not refused here on that ground.
    if (text.empty() || (!reply.empty() && !isValidReplyAddress(reply))) return std::nullopt;
    // The message is cut after trimming, so blanks around it do not use up the limit: ten spaces
    // followed by 2000 characters keep all 2000. Text beyond the limit is dropped without failing.
    nlohmann::json body = {{"kind", std::string(toString(kind))},
                           {"message", Unicode::characterPrefix(text, kMaximumCharacters)},
                           {"version", version},
                           {"system", system},
                           {"language", language}};
    // Without an address the key is left out altogether rather than sent as an empty text.
    if (!reply.empty()) body["replyTo"] = reply;
    return compact(body);
}

std::optional<std::string> FeedbackDestination::reportPayload(
    std::string_view message, std::string_view steps, std::string_view replyTo, const Uuid& reportID,
    const std::optional<std::string>& diagnostics, const std::vector<ReportAttachment>& attachments,
    const std::string& version, const std::string& system, const std::string& language) {
    const std::string text = trimmed(message);
    const std::string reply = trimmed(replyTo);
    const std::string stepsText = trimmed(steps);
    // Only the message is required; empty steps do not stop a report.
    if (text.empty() || (!reply.empty() && !isValidReplyAddress(reply))) return std::nullopt;
    nlohmann::json body = {{"message", Unicode::characterPrefix(text, kMaximumCharacters)},
                           {"reportID", Unicode::asciiLowercased(reportID.string())},
                           {"version", version},
                           {"system", system},
                           {"language", language}};
    if (!stepsText.empty()) body["steps"] = Unicode::characterPrefix(stepsText, kMaximumCharacters);
    if (!reply.empty()) body["replyTo"] = reply;
    // Diagnostics go in whole; the character limit is applied to the message and the steps only.
    if (diagnostics && !diagnostics->empty()) body["diagnostics"] = *diagnostics;
    if (!attachments.empty()) {
        nlohmann::json list = nlohmann::json::array();
        // Extra attachments are left out in list order and the report still goes: of five, the
        // first three are sent.
        const std::size_t count = std::min(attachments.size(), kMaximumAttachments);
        for (std::size_t index = 0; index < count; ++index) {
            const ReportAttachment& attachment = attachments[index];
            // JSON strings must be UTF-8, which JPEG bytes are not, hence Base64. It makes four
            // characters of every three bytes, so 3,000,000 bytes become 4,000,000 characters in
            // the body.
            list.push_back({{"name", attachment.name}, {"type", attachment.mime}, {"data", Base64::encode(attachment.data)}});
        }
        body["attachments"] = std::move(list);
    }
    return compact(body);
}

HttpsClient& FeedbackDestination::session() { return Platform::current().https; }

HttpsRequest FeedbackDestination::request(std::string body, std::string url) {
    HttpsRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(body);
    request.idleTimeout = kIdleTimeout;
    request.totalTimeout = kTotalTimeout;
    // Only the status is read: the client stops at the first byte of an answer's body.
    request.maximumBodySize = 0;
    return request;
}

FeedbackDestination::Outcome FeedbackDestination::outcome(const HttpsResult& result) {
    // No response means the exchange itself failed, so there is no status to read.
    if (!result.response) return Outcome::failed;
    switch (result.response->status) {
        case 200: return Outcome::sent;
        case 429: return Outcome::rateLimited;
        // Other success codes land here too: a 204 counts as failed.
        default: return Outcome::failed;
    }
}

std::shared_ptr<HttpsTask> FeedbackDestination::send(std::string body, std::string url, Completion completion) {
    return send(std::move(body), std::move(url), std::move(completion), session());
}

std::shared_ptr<HttpsTask> FeedbackDestination::send(std::string body, std::string url, Completion completion,
                                                     HttpsClient& session) {
    return session.send(request(std::move(body), std::move(url)),
                        [completion = std::move(completion)](HttpsResult result) {
                            // The completion may be empty; calling an empty std::function would
                            // throw.
                            if (completion) completion(outcome(result));
                        });
}

}  // namespace kestrune

#undef KESTRUNE_FEEDBACK_HOST
