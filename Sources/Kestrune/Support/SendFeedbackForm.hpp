#pragma once

#include "Kestrune/Support/FeedbackDestination.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// What the Send Feedback form holds and shows: the kind, the message, the reply address, whether a
// send is in flight and its outcome. Made new each time the sheet opens; keeps nothing after it
// closes. Main thread.
class SendFeedbackForm final : public std::enable_shared_from_this<SendFeedbackForm> {
public:
    static constexpr const char* kTitle = "Send Feedback";
    static constexpr const char* kReplyPlaceholder = "Your email (optional, for a reply)";
    static constexpr const char* kThanks = "Thank you! Your message has been sent.";
    static constexpr const char* kReplyPromise = "If it needs an answer, you will get it by email.";
    static constexpr const char* kNotReady = "Sending feedback is being set up and will be available soon.";
    static constexpr const char* kReplyInvalid = "That does not look like an email address.";
    static constexpr const char* kRateLimited = "Too many messages just now. Please try again in a minute.";
    static constexpr const char* kFailed = "Could not send. Check your connection and try again.";
    static constexpr const char* kPrivacy = "Your message and email go only to Kestrune support.";

    // The status note: a symbol in its tint and a text.
    struct Note {
        enum class Tint { secondary, orange };
        std::string text;
        std::string symbol;
        Tint tint = Tint::secondary;
        bool operator==(const Note&) const = default;
    };

    static std::shared_ptr<SendFeedbackForm> make() { return std::make_shared<SendFeedbackForm>(); }

    FeedbackDestination::Kind kind = FeedbackDestination::Kind::idea;
    std::string replyTo;

    const std::string& message() const { return message_; }
    // Takes the editor's text, cut to its first 2000 characters; answers whether it was cut (the
    // editor then shows the kept text).
    bool setMessage(std::string typed);

    bool sending() const { return sending_; }
    const std::optional<FeedbackDestination::Outcome>& outcome() const { return outcome_; }

    // The short version string, "—" without one.
    static std::string version();
    // The feedback body of the texts as typed, or none.
    std::optional<std::string> body() const;
    bool replyInvalid() const;
    bool canSend() const;
    // The first note that applies: not set up, invalid reply address, rate limited, failed, privacy.
    Note status() const;
    // The thank-you view replaces the form once a send succeeded.
    bool showsThanks() const { return outcome_ == FeedbackDestination::Outcome::sent; }
    // The thank-you view promises an answer by e-mail when a reply address was given.
    bool promisesReply() const { return !FeedbackDestination::trimmed(replyTo).empty(); }

    // Sends the body when the endpoint is present and there is a body: `sending` holds until the
    // outcome arrives, then `changed` runs (not when the form is gone by then). Answers whether a
    // send started.
    bool send(std::function<void()> changed);

private:
    std::string message_;
    bool sending_ = false;
    std::optional<FeedbackDestination::Outcome> outcome_;
};

}  // namespace kestrune
