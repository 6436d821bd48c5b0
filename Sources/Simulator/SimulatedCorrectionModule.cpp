#include "Simulator/SimulatedCorrectionModule.hpp"

#include "Platform/Uuid.hpp"

namespace kestrune {

SimulatedCorrectionModule::SimulatedCorrectionModule(SimulatedLightroom& lightroom, HomeFolders home, RunLoop& loop,
                                                     const Clock& clock)
    : lightroom_(lightroom),
      home_(std::move(home)),
      loop_(loop),
      clock_(clock),
      generation_(Uuid::random().string()),
      foreignGeneration_(Uuid::random().string()),
      session_(Uuid::random().string()) {}

SimulatedCorrectionModule::~SimulatedCorrectionModule() { stop(); }

void SimulatedCorrectionModule::start(double cadence) {
    stop();
    generation_ = Uuid::random().string();
    timer_ = loop_.scheduleTimer(cadence, true, RunLoopMode::common, [this] { writeNow(); });
    writeNow();
}

void SimulatedCorrectionModule::stop() {
    if (timer_) timer_->cancel();
    timer_.reset();
}

std::string SimulatedCorrectionModule::statusText() const {
    const auto& s = statusSwitches_;
    if (s.malformed) return "v4\nnot a status record\n";
    std::string stamp = recordTime(clock_.now(), s);
    bool inGesture = phase_ == "active" || phase_ == "paused";
    return "v4\n" + stamp + "\n" + (s.foreignGeneration ? foreignGeneration_ : generation_) + "\n" + phase_ + "\n" +
           (inGesture ? session_ : "-") + "\n1234\n0.25\n\n0\n42\neligible\nglobal\n";
}

void SimulatedCorrectionModule::writeNow() {
    if (!lightroom_.isRunning()) return;
    Files::createDirectory(folder());
    if (!generationSwitches_.silent) {
        std::string generation = generationSwitches_.malformed ? "not a generation" : generation_;
        Files::writeAtomically(folder() / "generation", shapeRecord(generation, generationSwitches_));
    }
    if (!statusSwitches_.silent) {
        Files::writeAtomically(folder() / (nextIsB_ ? "status-b" : "status-a"), shapeRecord(statusText(), statusSwitches_));
        nextIsB_ = !nextIsB_;
    }
}

}  // namespace kestrune
