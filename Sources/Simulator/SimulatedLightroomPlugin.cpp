#include "Simulator/SimulatedLightroomPlugin.hpp"

#include "Platform/Uuid.hpp"

namespace kestrune {

SimulatedLightroomPlugin::SimulatedLightroomPlugin(SimulatedLightroom& lightroom, HomeFolders home, RunLoop& loop,
                                                   const Clock& clock)
    : lightroom_(lightroom),
      home_(std::move(home)),
      loop_(loop),
      clock_(clock),
      generation_(Uuid::random().string()),
      foreignGeneration_(Uuid::random().string()),
      owner_("catalog-" + Uuid::random().string()) {
    std::weak_ptr<bool> alive = alive_;
    lightroom_.setPluginLoader([this, alive] {
        loop_.async([this, alive] {
            if (alive.lock()) start();
        });
    });
}

SimulatedLightroomPlugin::~SimulatedLightroomPlugin() {
    lightroom_.setPluginLoader(nullptr);
    stop();
}

const char* SimulatedLightroomPlugin::fileName(Record record) {
    switch (record) {
    case Record::generation: return "Kestrune.tracked-generation";
    case Record::state: return "Kestrune.tracked-state";
    case Record::module: return "Kestrune.tracked-module";
    case Record::keyboardContext: return "Kestrune.tracked-keyboard-context";
    case Record::visualSelection: return "Kestrune.tracked-visual-selection";
    }
    return "";
}

std::filesystem::path SimulatedLightroomPlugin::path(Record record) const {
    return home_.pluginExchange() / fileName(record);
}

void SimulatedLightroomPlugin::start(double cadence) {
    stop();
    generation_ = Uuid::random().string();
    foreignGeneration_ = Uuid::random().string();
    timer_ = loop_.scheduleTimer(cadence, true, RunLoopMode::common, [this] { writeNow(); });
    writeNow();
}

void SimulatedLightroomPlugin::stop() {
    if (timer_) timer_->cancel();
    timer_.reset();
}

void SimulatedLightroomPlugin::startNewRun() {
    generation_ = Uuid::random().string();
    foreignGeneration_ = Uuid::random().string();
    if (timer_) writeNow();
}

std::string SimulatedLightroomPlugin::timeText(const Switches& switches) const {
    return recordTime(clock_.now(), switches);
}

std::string SimulatedLightroomPlugin::recordText(Record record) const {
    const Switches& s = switches_[static_cast<std::size_t>(record)];
    if (s.malformed) return record == Record::generation ? "not a generation" : "unreadable\x01record";
    const std::string& generation = s.foreignGeneration ? foreignGeneration_ : generation_;
    std::string text;
    switch (record) {
    case Record::generation: text = generation_; break;
    case Record::state:
        text = trackedState_.text(timeText(s), selected_, owner_);
        break;
    case Record::module:
        text = "develop-module-v1\n" + generation + "\n" + timeText(s) + "\n" + lightroom_.module();
        break;
    case Record::keyboardContext:
        text = "keyboard-context-v1\n" + generation + "\n" + timeText(s) + "\n" + lightroom_.module() + "\n" +
               lightroom_.tool();
        break;
    case Record::visualSelection:
        text = "visual-selection-v1\n" + generation + "\n" + timeText(s) + "\n" + std::to_string(visualSelected_) + "\n" +
               owner_;
        break;
    }
    return shapeRecord(std::move(text), s);
}

void SimulatedLightroomPlugin::writeNow() {
    if (!lightroom_.isRunning()) return;
    Files::createDirectory(home_.pluginExchange());
    for (std::size_t i = 0; i < kRecordCount; ++i) {
        auto record = static_cast<Record>(i);
        if (switches_[i].silent) continue;
        Files::writeAtomically(path(record), recordText(record));
    }
    ++rounds_;
}

}  // namespace kestrune
