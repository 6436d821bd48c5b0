/*
 * Runs a plug-in as a series of rounds on the run loop: loading it starts a repeating timer, and
 * each round brings in Lightroom's selection and edits when following is on, writes the records
 * into the exchange folder, then takes the input left there. Record texts are built on demand from
 * the shared counts, edits, generation and tracked state, and the per-record switches distort the
 * output without changing that state. Nothing is written while Lightroom isn't running, though the
 * timer keeps firing.
 */
#include "Simulator/SimulatedLightroomPlugin.hpp"

#include "Platform/Uuid.hpp"
#include "Simulator/SimulatedProcessorTime.hpp"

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
    // A turn already queued on the loop can outlive this object, and clearing the loader doesn't
    // take it back. The weak pointer expires with alive_, so such a turn does nothing instead of
    // calling start() on a destroyed object.
    std::weak_ptr<bool> alive = alive_;
    lightroom_.setPluginLoader([this, alive] {
        loop_.async([this, alive] {
            if (alive.lock()) start();
        });
    });
}

SimulatedLightroomPlugin::~SimulatedLightroomPlugin() {
    // The loader captures this, so it must be gone before the members are.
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
    case Record::list: return "Kestrune.tracked-list";
    }
    return "";
}

std::filesystem::path SimulatedLightroomPlugin::path(Record record) const {
    return home_.pluginExchange() / fileName(record);
}

// Stopping first keeps a second start from leaving two timers running. The first round runs before
// this returns, so readers don't wait a whole cadence for the records.
void SimulatedLightroomPlugin::start(double cadence) {
    stop();
    generation_ = Uuid::random().string();
    foreignGeneration_ = Uuid::random().string();
    // A new run takes no message left for an earlier one, and carries out no earlier copy.
    lastRequest_ = Files::readRegularFile(exchangeFile(kRequestFile), 1 << 20).value_or("");
    copying_.reset();
    // Busy is lowered only if a native copy was pending, so a busy state set by other means
    // survives a restart. The test must come before nativeCopy_ is reset.
    if (nativeCopy_) trackedState_.busy = false;
    nativeCopy_.reset();
    trackedState_.takenRequest.clear();
    trackedState_.completedRequest.clear();
    trackedState_.rejectedRequest.clear();
    timer_ = loop_.scheduleTimer(cadence, true, RunLoopMode::common, [this] {
        SimulatedProcessorTime::Scope meter;
        writeNow();
    });
    writeNow();
}

void SimulatedLightroomPlugin::stop() {
    if (timer_) timer_->cancel();
    timer_.reset();
}

// Unlike start(), this keeps the timer, a copy in progress and the last request taken; only the
// two generations change.
void SimulatedLightroomPlugin::startNewRun() {
    generation_ = Uuid::random().string();
    foreignGeneration_ = Uuid::random().string();
    if (timer_) writeNow();
}

std::string SimulatedLightroomPlugin::timeText(const Switches& switches) const {
    return recordTime(clock_.now(), switches);
}

// Malformed wins over the other switches. A foreign generation goes into the module, keyboard and
// visual selection records only; the generation record keeps the real one, so the two disagree.
std::string SimulatedLightroomPlugin::recordText(Record record) const {
    const Switches& s = switches_[static_cast<std::size_t>(record)];
    if (s.malformed) return record == Record::generation ? "not a generation" : "unreadable\x01record";
    const std::string& generation = s.foreignGeneration ? foreignGeneration_ : generation_;
    std::string text;
    switch (record) {
    case Record::generation: text = generation_; break;
    case Record::state: text = stateText(s); break;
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
    case Record::list: text = listText(); break;
    }
    return shapeRecord(std::move(text), s);
}

// Following comes first so that the records show this round's selection and edits. Input is taken
// after the records are written.
void SimulatedLightroomPlugin::writeNow() {
    if (!lightroom_.isRunning()) return;
    followLightroom();
    writeRecords();
    ++rounds_;
    takeInput();
}

void SimulatedLightroomPlugin::followLightroom() {
    if (!followsLightroom_) return;
    selected_ = visualSelected_ = lightroom_.selectedPhotos();
    const std::string count = std::to_string(selected_);
    const double now = clock_.uptime();
    // With a cadence of 0.5 s and an unchanged count written at 10.0, the round at 10.5 skips it
    // and the one at 11.0 writes it again. While the state record is silent nothing is remembered
    // as written, so a changed count goes out once the switch is off.
    if (!switches(Record::state).silent && (count != selectionWritten_ || now - selectionWrittenAt_ >= 1.0)) {
        writeSelection(count);
        selectionWritten_ = count;
        selectionWrittenAt_ = now;
    }
    recordEdits();
}

void SimulatedLightroomPlugin::writeRecords() {
    if (!lightroom_.isRunning()) return;
    Files::createDirectory(home_.pluginExchange());
    // The index doubles as the enum value, so kRecordCount must match the enumerators. Generation
    // is first, so a new one reaches the folder before the records that carry it.
    for (std::size_t i = 0; i < kRecordCount; ++i) {
        auto record = static_cast<Record>(i);
        // A silent record's file is left in place with its old text, not removed.
        if (switches_[i].silent) continue;
        if (record == Record::generation || record == Record::list) {
            writeUnlessHeld(path(record), recordText(record));
            continue;
        }
        // Written as a Lua plug-in writes a file: replaced whole, never flushed to the disk.
        writeRecordFile(home_.pluginExchange(), path(record), recordText(record));
    }
    writeSchema();
}

void SimulatedLightroomPlugin::writeUnlessHeld(const std::filesystem::path& file, const std::string& text) const {
    if (auto held = Files::readRegularFile(file, text.size()); held && *held == text) return;
    writeRecordFile(home_.pluginExchange(), file, text);
}

void SimulatedLightroomPlugin::setRecordedEdits(std::vector<RecordedEdit> edits) {
    edits_ = std::move(edits);
    trackedState_.recorded = static_cast<int>(edits_.size());
}

std::string SimulatedLightroomPlugin::stateText(const Switches& switches) const {
    // Works on a copy so the switches never leak into trackedState_: with two edits and a count
    // mismatch the record says 3, while the stored count stays 2. The old record carries that
    // count too, but says idle even during a copy.
    SimulatedTrackedState state = trackedState_;
    if (tracking_.listCountMismatch) ++state.recorded;
    state.busy = state.busy || copying_.has_value();
    const std::string time = timeText(switches);
    if (tracking_.oldRecord) {
        // An old plug-in task: its time first, six lines in all.
        return time + "\n" + std::to_string(selected_) + "\n" + std::to_string(state.recorded) + "\nrecording\nidle\n";
    }
    state.extended = !tracking_.withoutV3;
    state.dispatch = !tracking_.withoutDispatch;
    return state.text(time, selected_, owner_);
}

std::string SimulatedLightroomPlugin::percentEncoded(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string encoded;
    // The bytes must be unsigned: a negative char would index outside digits. "é" in UTF-8 is C3
    // A9 and becomes "%C3%A9".
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                     c == '.' || c == '~';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 15];
        }
    }
    return encoded;
}

// Encoding turns tabs and line breaks inside a field into %09 and %0A, so the raw ones only
// separate fields and entries. Without edits the text is just the version and owner lines, and it
// never ends in a line break of its own.
std::string SimulatedLightroomPlugin::listText() const {
    std::string text = "v1\n" + (tracking_.listOtherOwner ? "other-" + owner_ : owner_);
    bool first = true;
    for (const auto& edit : edits_) {
        text += "\n" + percentEncoded(edit.id) + "\t" + percentEncoded(edit.name) + "\t" + percentEncoded(edit.value);
        if (first && tracking_.listFourFields) text += "\tmore";
        first = false;
    }
    return text;
}

}  // namespace kestrune
