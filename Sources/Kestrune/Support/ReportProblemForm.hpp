#pragma once

#include "Kestrune/Support/FeedbackDestination.hpp"
#include "Kestrune/Support/ReportAttachment.hpp"
#include "Kestrune/Support/ReportAttachmentPolicy.hpp"
#include "Platform/Uuid.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

struct TelemetryEvent;
class HttpsTask;

// The state of the Report a Problem form and what its buttons do, without the view: the three
// texts, the attachments, the send in flight and its outcome, the report number once sent and
// the result of the last save. Every send and every save prepares a new manual report through
// the error-report service. Main thread; `changed` runs after every change the view must show.
class ReportProblemForm {
public:
    static constexpr std::size_t kFieldLimit = 1000;
    static constexpr const char* kOpenPanelMessage = "Choose pictures or text files to send with the report.";
    static constexpr const char* kSaved = "Report saved.";
    static constexpr const char* kSaveFailed = "Could not save the report.";

    // One note of the status line.
    struct Note {
        enum class Tint { secondary, orange };
        std::string symbol;
        Tint tint = Tint::secondary;
        std::string text;
        bool operator==(const Note&) const = default;
    };

    ReportProblemForm();
    ~ReportProblemForm();
    ReportProblemForm(const ReportProblemForm&) = delete;
    ReportProblemForm& operator=(const ReportProblemForm&) = delete;

    // The texts as typed; the two multi-line ones keep at most their first 1000 characters.
    const std::string& what() const { return what_; }
    const std::string& steps() const { return steps_; }
    const std::string& replyTo() const { return replyTo_; }
    void setWhat(std::string_view text);
    void setSteps(std::string_view text);
    void setReplyTo(std::string_view text);

    bool sending() const { return sending_; }
    const std::optional<FeedbackDestination::Outcome>& outcome() const { return outcome_; }
    const std::optional<Uuid>& sentID() const { return sentID_; }
    const std::string& saveMessage() const { return saveMessage_; }
    const std::vector<ReportAttachment>& attachments() const { return attachments_; }
    const std::optional<ReportAttachmentPolicy::Problem>& attachProblem() const { return attachProblem_; }

    // `what`, or `what`, two line feeds, "Steps: " and `steps` when the steps hold more than white space.
    std::string note() const;
    bool replyInvalid() const;
    bool canSend() const;
    // Save to File… needs something in "What happened?".
    bool canSave() const;
    // Attach File… while fewer than three files are attached, nothing is sent and no choice is open.
    bool canAttach() const;
    // The one note of the status line: the first of the table whose condition holds.
    Note status() const;

    // The event's pretty JSON with the support information beside it; the pretty JSON alone when
    // that cannot be added; none when the event cannot be encoded.
    static std::optional<std::string> diagnosticsText(const TelemetryEvent& event);

    // Prepares a new report and posts it to the report endpoint; nothing without an endpoint,
    // while a send is in flight, or when no body can be built.
    void send();
    // Prepares a new report and asks for a place to save it as "Kestrune-report-<id>.json".
    void save();
    // Asks for pictures or text files and attaches those that pass, showing the last refusal.
    void chooseFiles();
    // Attaches the files as the open panel chose them.
    void attach(const std::vector<std::filesystem::path>& files);
    // Removes every attachment with that id.
    void removeAttachment(const Uuid& id);
    // Puts the report number, upper case, on the general pasteboard alone.
    void copyNumber() const;

    std::function<void()> changed;

private:
    void notify();

    std::string what_;
    std::string steps_;
    std::string replyTo_;
    bool sending_ = false;
    bool choosing_ = false;
    std::optional<FeedbackDestination::Outcome> outcome_;
    std::optional<Uuid> sentID_;
    std::string saveMessage_;
    std::vector<ReportAttachment> attachments_;
    std::optional<ReportAttachmentPolicy::Problem> attachProblem_;
    std::shared_ptr<HttpsTask> task_;
    std::shared_ptr<ReportProblemForm*> self_;
};

}  // namespace kestrune
