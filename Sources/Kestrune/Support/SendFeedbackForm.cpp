/*
 * Limits the feedback message, picks the status note and sends the message, one exchange at a
 * time. body() builds the payload from the current fields; canSend() uses it as the test for a
 * complete form and send() as the content to post. The result comes back in a callback that stores
 * the outcome before it tells the caller.
 */
#include "Kestrune/Support/SendFeedbackForm.hpp"

#include "Platform/Unicode.hpp"

namespace kestrune {

// True means that the text was cut, so the kept message differs from what was typed and the
// caller's field needs updating.
bool SendFeedbackForm::setMessage(std::string typed) {
    // Counting is only needed once the text could hold more characters than allowed.
    if (typed.size() > FeedbackDestination::kMaximumCharacters &&
        Unicode::characterCount(typed) > FeedbackDestination::kMaximumCharacters) {
        message_ = Unicode::characterPrefix(typed, FeedbackDestination::kMaximumCharacters);
        return true;
    }
    message_ = std::move(typed);
    return false;
}

std::string SendFeedbackForm::version() { return FeedbackDestination::clientVersion(); }

std::optional<std::string> SendFeedbackForm::body() const {
    return FeedbackDestination::feedbackPayload(kind, message_, replyTo, version(), FeedbackDestination::clientSystem(),
                                                FeedbackDestination::clientLanguage());
}

bool SendFeedbackForm::replyInvalid() const { return FeedbackDestination::replyInvalid(replyTo); }

// Builds the whole payload just to learn whether one can be built, so its rules are not repeated
// here.
bool SendFeedbackForm::canSend() const { return FeedbackDestination::endpoint() && !sending_ && body(); }

// The first matching condition wins, so an invalid address hides the outcome of the last send.
SendFeedbackForm::Note SendFeedbackForm::status() const {
    using Outcome = FeedbackDestination::Outcome;
    if (!FeedbackDestination::isReady()) return {kNotReady, "info.circle", Note::Tint::secondary};
    if (replyInvalid()) return {kReplyInvalid, "exclamationmark.circle", Note::Tint::orange};
    if (outcome_ == Outcome::rateLimited) return {kRateLimited, "exclamationmark.circle", Note::Tint::orange};
    if (outcome_ == Outcome::failed) return {kFailed, "exclamationmark.circle", Note::Tint::orange};
    return {kPrivacy, "lock", Note::Tint::secondary};
}

// False means that nothing was started and `changed` will not be called. After true it is called
// once the outcome is in, not for the start itself.
bool SendFeedbackForm::send(std::function<void()> changed) {
    auto url = FeedbackDestination::endpoint();
    if (!url || sending_) return false;
    auto payload = body();
    if (!payload) return false;
    sending_ = true;
    outcome_.reset();
    // Works only when a shared_ptr owns the form; otherwise the weak pointer is empty and the
    // outcome is dropped.
    std::weak_ptr<SendFeedbackForm> weak = weak_from_this();
    // The exchange is not cancelled when the sheet closes; its outcome then goes nowhere.
    FeedbackDestination::send(std::move(*payload), std::move(*url),
                              [weak, changed = std::move(changed)](FeedbackDestination::Outcome outcome) {
                                  auto self = weak.lock();
                                  if (!self) return;
                                  self->sending_ = false;
                                  self->outcome_ = outcome;
                                  if (changed) changed();
                              });
    return true;
}

}  // namespace kestrune
