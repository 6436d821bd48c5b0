#pragma once

#include "Kestrune/Interface/ConsentCard.hpp"

#include <functional>

namespace kestrune {

// The question about automatic error reports, as the first-run consent window shows it. It decides
// nothing: "Don’t send" (also Escape) calls `decide(false)`, "Send automatically" `decide(true)`,
// and "What exactly is sent…" calls `details` without answering.
class TelemetryConsentView : public ConsentCard {
public:
    static constexpr const char* kTitle = "Send error reports automatically?";
    static constexpr const char* kExplanation =
        "If Kestrune hits a problem or crashes, it can send a small technical report to the developer so the "
        "problem can be fixed. This is optional and changes nothing in how Kestrune works.";
    static constexpr const char* kContents =
        "A report contains versions, an error code, the connection state and a short list of technical events. "
        "It never contains photos, file or catalog names, e-mail addresses or anything you type. "
        "Reports are anonymous and deleted from the server after 14 days.";
    static constexpr const char* kSettingsHint =
        "You can change this at any time in Settings \u2192 General \u2192 Privacy. "
        "\u201CReport a Problem\u201D in About works either way.";
    static constexpr const char* kDetailsButton = "What exactly is sent\u2026";
    static constexpr const char* kDeclineButton = "Don\u2019t send";
    static constexpr const char* kAcceptButton = "Send automatically";
    static constexpr int kWidth = 560;

    TelemetryConsentView(std::function<void(bool)> decide, std::function<void()> details, QWidget* parent = nullptr);
};

}  // namespace kestrune
