/*
 * Polls for a request file on a repeating timer, splits new text into action, id and parameter,
 * and writes the reply that is set for that action. Previews are written at once, while the other
 * replies pass through answer, which can drop them, delay them or change their id.
 */
#include "Simulator/SimulatedRelativePlugin.hpp"

#include "Platform/Uuid.hpp"

namespace kestrune {
namespace {

std::vector<std::string> relativeLinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // Text without a final line break still yields its last line, and a final break adds no
        // empty one: "a\nb" and "a\nb\n" both give two lines.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

SimulatedRelativePlugin::SimulatedRelativePlugin(HomeFolders home, RunLoop& loop) : home_(std::move(home)), loop_(loop) {
    timer_ = loop_.scheduleTimer(kPollInterval, true, RunLoopMode::common, [this] { poll(); });
}

SimulatedRelativePlugin::~SimulatedRelativePlugin() {
    // The timer's callback uses this object, so it must not fire after destruction.
    if (timer_) timer_->cancel();
}

void SimulatedRelativePlugin::poll() {
    auto text = Files::readRegularFile(home_.pluginExchange() / "Mordane.request", 4096);
    if (!text || text == lastRequest_) return;
    // Stored before the line count is checked, so a request that is too short is also skipped
    // until its text changes.
    lastRequest_ = text;
    auto lines = relativeLinesOf(*text);
    if (lines.size() < 3) return;
    const std::string& action = lines[0];
    lastID_ = lines[1];
    requests_.push_back(action + " " + lines[1] + " " + lines[2]);
    if (action == "arm") {
        answer(arm, lines[1]);
    } else if (action == "preview") {
        Files::writeAtomically(home_.pluginExchange() / "Mordane.preview",
                               lines[1] + "\nrelative\n" + previewChange + "\n" + previewSetting + "\n");
    } else if (action == "finish") {
        answer(finish, lines[1]);
    } else if (action == "undo" || action == "redo") {
        answer(history, lines[1]);
    }
}

void SimulatedRelativePlugin::answer(const Answer& reply, const std::string& id) {
    if (reply.silent) return;
    const std::string answeredID = reply.otherID ? Uuid::random().string() : id;
    std::string text = answeredID + "\n" + reply.status + "\n";
    if (!reply.direction.empty()) text += reply.direction + "\n";
    auto path = home_.pluginExchange() / "Mordane.response";
    if (reply.delay <= 0) {
        Files::writeAtomically(path, text);
        return;
    }
    // The path and text are captured by value, so a waiting reply keeps its content when the
    // settings change or this object is gone.
    loop_.asyncAfter(reply.delay, [path, text] { Files::writeAtomically(path, text); });
}

}  // namespace kestrune
