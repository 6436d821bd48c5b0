/*
 * Keeps the state of one problem report and turns it into either a posted body or a saved JSON
 * file. Setters and finished actions store their result first and then call notify(), so whoever
 * listens reads the new state. Sending, saving and choosing files finish in callbacks that may
 * come after the form is gone; each holds a weak pointer to the shared cell `self_` and does
 * nothing once that cell is gone or empty. The flags `sending_` and `choosing_` allow one send and
 * one open panel at a time.
 */
#include "Kestrune/Support/ReportProblemForm.hpp"

#include "Kestrune/Support/ReportAttachmentLoader.hpp"
#include "Kestrune/Support/SupportDiagnostics.hpp"
#include "Kestrune/Support/SupportInfo.hpp"
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Platform/FilePanels.hpp"
#include "Platform/Files.hpp"
#include "Platform/HttpsClient.hpp"
#include "Platform/Pasteboard.hpp"
#include "Platform/Platform.hpp"
#include "Platform/TextServices.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>

namespace kestrune {
namespace {

// Counts characters, not bytes, so the cut does not fall inside a multi-byte character. A text of
// exactly 1000 characters is returned whole; one of 1003 loses its last three.
std::string cut(std::string_view text) {
    auto& services = Platform::current().text;
    if (services.characterCount(text) <= ReportProblemForm::kFieldLimit) return std::string(text);
    return services.prefix(text, ReportProblemForm::kFieldLimit);
}

bool blank(std::string_view text) { return Unicode::trimmed(text).empty(); }

}  // namespace

// The cell holds a plain pointer to this form. Callbacks reach the form only through it, which is
// why copying the form is forbidden: a copy would share a cell that points to the first form.
ReportProblemForm::ReportProblemForm() : self_(std::make_shared<ReportProblemForm*>(this)) {}

// Emptying the cell also covers a callback that has already locked it: the lock keeps the cell
// alive, but not the form.
ReportProblemForm::~ReportProblemForm() { *self_ = nullptr; }

void ReportProblemForm::notify() {
    if (changed) changed();
}

void ReportProblemForm::setWhat(std::string_view text) {
    what_ = cut(text);
    notify();
}

void ReportProblemForm::setSteps(std::string_view text) {
    steps_ = cut(text);
    notify();
}

void ReportProblemForm::setReplyTo(std::string_view text) {
    replyTo_ = std::string(text);
    notify();
}

// The steps are trimmed only for the test and appended as typed. "Crash" with steps "Open" gives
// "Crash", an empty line and "Steps: Open"; steps of spaces alone give just "Crash".
std::string ReportProblemForm::note() const {
    if (blank(steps_)) return what_;
    return what_ + "\n\nSteps: " + steps_;
}

bool ReportProblemForm::replyInvalid() const { return FeedbackDestination::replyInvalid(replyTo_); }

bool ReportProblemForm::canSend() const {
    return FeedbackDestination::reportEndpoint().has_value() && !blank(what_) && !replyInvalid() && !sending_;
}

// Needs neither an endpoint nor a valid reply address, because the saved file is made from the
// event alone.
bool ReportProblemForm::canSave() const { return !blank(what_); }

// Closed during a send because the body is built when the send starts; a file added later would
// not be part of it.
bool ReportProblemForm::canAttach() const {
    return attachments_.size() < ReportAttachmentPolicy::kMaximumCount && !sending_ && !choosing_;
}

// The order of the tests is the priority: a missing endpoint hides everything else, and an invalid
// address hides the outcome of an earlier send.
ReportProblemForm::Note ReportProblemForm::status() const {
    using Outcome = FeedbackDestination::Outcome;
    if (!FeedbackDestination::reportEndpoint()) {
        return {"info.circle", Note::Tint::secondary, "Sending feedback is being set up and will be available soon."};
    }
    if (replyInvalid()) return {"exclamationmark.circle", Note::Tint::orange, "That does not look like an email address."};
    if (outcome_ == Outcome::rateLimited) {
        return {"exclamationmark.circle", Note::Tint::orange, "Too many messages just now. Please try again in a minute."};
    }
    if (outcome_ == Outcome::failed) {
        return {"exclamationmark.circle", Note::Tint::orange,
                "Could not send. Check your connection and try again, or save the report to a file."};
    }
    if (!saveMessage_.empty()) return {"doc", Note::Tint::secondary, saveMessage_};
    return {"lock", Note::Tint::secondary, "Your report goes only to Kestrune support."};
}

std::optional<std::string> ReportProblemForm::diagnosticsText(const TelemetryEvent& event) {
    auto pretty = event.encoded(true);
    if (!pretty) return std::nullopt;
    if (auto report = SupportDiagnostics::report(*pretty, SupportInfo::current())) return report;
    return pretty;
}

void ReportProblemForm::send() {
    const auto endpoint = FeedbackDestination::reportEndpoint();
    if (!endpoint || sending_) return;
    const auto event = TelemetryService::shared().prepareReport(note());
    // The event's id goes into the body here and into the callback below, so the number shown
    // afterwards is the one that was sent.
    const auto body = FeedbackDestination::reportPayload(
        what_, steps_, replyTo_, event.id, diagnosticsText(event), attachments_, FeedbackDestination::clientVersion(),
        FeedbackDestination::clientSystem(), FeedbackDestination::clientLanguage());
    if (!body) return;
    // State changes only from here on, once a body exists; the early returns above leave the form
    // as it was and notify nobody.
    sending_ = true;
    outcome_.reset();
    saveMessage_.clear();
    notify();
    std::weak_ptr<ReportProblemForm*> weak = self_;
    task_ = FeedbackDestination::send(*body, *endpoint, [weak, id = event.id](FeedbackDestination::Outcome outcome) {
        auto self = weak.lock();
        if (!self || !*self) return;
        auto& form = **self;
        form.sending_ = false;
        form.outcome_ = outcome;
        // Only a successful send sets the number. After any other outcome the texts and
        // attachments are still there, and the next send prepares a new event with its own id.
        if (outcome == FeedbackDestination::Outcome::sent) form.sentID_ = id;
        form.notify();
    });
}

void ReportProblemForm::save() {
    if (!canSave()) return;
    // Prepared before the panel opens so that the suggested name and the content carry the same
    // id. It is shared with the callback, which runs after this method's locals may be gone.
    auto event = std::make_shared<TelemetryEvent>(TelemetryService::shared().prepareReport(note()));
    SavePanelOptions options;
    options.suggestedName = "Kestrune-report-" + event->id.string() + ".json";
    options.allowedContentTypes = {FileContentType{"public.json", {"json"}}};
    options.canCreateDirectories = true;
    std::weak_ptr<ReportProblemForm*> weak = self_;
    Platform::current().filePanels.beginSave(options, [weak, event](std::optional<std::filesystem::path> location) {
        auto self = weak.lock();
        // Without a location, nothing is written and the last save message stays.
        if (!self || !*self || !location) return;
        auto& form = **self;
        auto content = diagnosticsText(*event);
        // An event that cannot be encoded counts as a failed save, and no file is written for it.
        form.saveMessage_ = content && Files::writeAtomically(*location, *content) ? kSaved : kSaveFailed;
        form.notify();
    });
}

void ReportProblemForm::chooseFiles() {
    if (choosing_) return;
    OpenPanelOptions options;
    options.allowedContentTypes = ReportAttachmentPolicy::chooserTypes();
    options.allowsMultipleSelection = true;
    options.canChooseDirectories = false;
    options.canChooseFiles = true;
    options.message = kOpenPanelMessage;
    choosing_ = true;
    notify();
    std::weak_ptr<ReportProblemForm*> weak = self_;
    Platform::current().filePanels.beginOpen(options, [weak](std::vector<std::filesystem::path> files) {
        auto self = weak.lock();
        if (!self || !*self) return;
        auto& form = **self;
        // Cleared before attach() notifies, so that canAttach() no longer sees an open choice.
        form.choosing_ = false;
        // Returns before attach(), which would clear the refusal still shown from an earlier
        // choice.
        if (files.empty()) {
            form.notify();
            return;
        }
        form.attach(files);
    });
}

// Each file is judged on its own, so a refused one does not stop those after it. With two files
// attached and three more acceptable ones chosen, the first fills the third place and the other
// two are refused as too many. The refusal of the last refused file is the one kept.
void ReportProblemForm::attach(const std::vector<std::filesystem::path>& files) {
    attachProblem_.reset();
    for (const auto& file : files) {
        auto loaded = ReportAttachmentLoader::load(file);
        if (auto* problem = std::get_if<ReportAttachmentPolicy::Problem>(&loaded)) {
            attachProblem_ = *problem;
            continue;
        }
        auto& attachment = std::get<ReportAttachment>(loaded);
        // Checked against the list as it grows, so files of the same choice count towards the
        // limits too.
        if (auto problem = ReportAttachmentPolicy::check(attachment, attachments_)) {
            attachProblem_ = *problem;
            continue;
        }
        attachments_.push_back(std::move(attachment));
    }
    notify();
}

void ReportProblemForm::removeAttachment(const Uuid& id) {
    std::erase_if(attachments_, [&](const ReportAttachment& attachment) { return attachment.id == id; });
    notify();
}

void ReportProblemForm::copyNumber() const {
    // There is no number before a successful send; the pasteboard then keeps what it holds.
    if (!sentID_) return;
    auto& pasteboard = Platform::current().pasteboard;
    pasteboard.clearContents();
    pasteboard.setString(sentID_->string());
}

}  // namespace kestrune
