/*
 * Plays the plug-in's side of a file exchange in rounds: read the engine's files, act on the
 * photo, then report in a status record. In tick, readEngineFiles leads through readRequest to
 * take and apply, and statusText then turns the resulting state into the record, so a request is
 * reported in the round that took it. A session goes from "begin" through "move" and "pause" to
 * "end" or "stop". Sequence numbers keep a request that stays on disk from being acted on twice,
 * and the generation ties requests to one run of the module.
 */
#include "Simulator/SimulatedCorrectionModule.hpp"

#include "Platform/Files.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"
#include "Simulator/SimulatedLightroom.hpp"
#include "Simulator/SimulatedRecordSwitches.hpp"

#include <charconv>
#include <cmath>

namespace kestrune {
namespace {

// At the default cadence of 0.05 s, ten rounds bring a deleted "generation" file back after about
// half a second.
constexpr int kGenerationRewriteRounds = 10;

// A file that could not be read gives no lines, so the callers' checks of the line count cover
// missing files too.
std::vector<std::string> linesOf(const std::optional<std::string>& text) {
    if (!text) return {};
    const auto lines = Unicode::splitAtLineFeeds(*text);
    return {lines.begin(), lines.end()};
}

std::optional<std::string> readSmall(const std::filesystem::path& path) { return Files::readRegularFile(path, 4096); }

std::string number(double value, int decimals) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// from_chars accepts no leading plus, so "+0.5" is read from its second character. Text that is
// not a number to its very end, such as "0.5x", gives NaN, which take() refuses.
double decimal(const std::string& text) {
    double value = 0;
    const char* first = text.data() + (!text.empty() && text.front() == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : std::nan("");
}

// Empty, unreadable or overflowing text leaves -1, which take() refuses because sequences start at
// 1.
std::int64_t integer(const std::string& text) {
    std::int64_t value = -1;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

const char* SimulatedCorrectionModule::folderName(Mode mode) {
    switch (mode) {
        case Mode::whiteBalance:
            return "KestruneWhiteBalanceScrub";
        case Mode::crop:
            return "KestruneCropScrub";
        case Mode::exposure:
            break;
    }
    return "KestruneQuorvale";
}

// The clock is kept by reference and must outlive the module. Of the host's functions only running
// and changed may be empty; the others are called without a check.
SimulatedCorrectionModule::SimulatedCorrectionModule(Mode mode, std::filesystem::path folder, const Clock& clock, Host host)
    : mode_(mode), folder_(std::move(folder)), clock_(clock), host_(std::move(host)),
      generation_(Uuid::random().string()),
      otherClientSession_(Uuid::random().string()) {}

SimulatedCorrectionModule::~SimulatedCorrectionModule() { stop(); }

std::unique_ptr<SimulatedCorrectionModule> SimulatedCorrectionModule::forLightroom(Mode mode, SimulatedLightroom& lightroom,
                                                                                   const std::filesystem::path& exchangeFolder,
                                                                                   const Clock& clock) {
    // The functions hold a reference to the simulated Lightroom, which must therefore outlive the
    // module.
    Host host;
    host.running = [&lightroom] { return lightroom.isRunning(); };
    host.module = [&lightroom] { return lightroom.module(); };
    // Asked again for each use and never stored: the pointers lead into the photo that is current
    // now, and another one may be current at the next round.
    host.photo = [&lightroom]() -> std::optional<Photo> {
        auto& develop = lightroom.develop();
        if (develop.photos().empty()) return std::nullopt;
        auto& photo = develop.current();
        return Photo{photo.owner, &photo.exposure, &photo.temperature, &photo.tint, &photo.angle};
    };
    host.catalog = [&lightroom] { return lightroom.develop().catalog(); };
    host.maskSelected = [&lightroom] { return lightroom.develop().maskSelected(); };
    host.changed = [&lightroom] { lightroom.develop().changed(); };
    return std::make_unique<SimulatedCorrectionModule>(mode, exchangeFolder / folderName(mode), clock, std::move(host));
}

void SimulatedCorrectionModule::start(RunLoop& loop, double cadence) {
    // Cancels an earlier timer first, so that a second start replaces the cadence instead of
    // adding another one.
    stop();
    timer_ = loop.scheduleTimer(cadence, true, RunLoopMode::common, [this] { tick(); });
    tick();
}

void SimulatedCorrectionModule::stop() {
    if (timer_) timer_->cancel();
    timer_.reset();
}

// Sequences count from zero again, and readRequest ignores a request that names the old
// generation. The lists of what was taken in are kept, and the new generation is written at the
// next tick.
void SimulatedCorrectionModule::restart() {
    generation_ = Uuid::random().string();
    session_.clear();
    paused_ = false;
    acknowledged_ = 0;
    lastSequence_ = 0;
    pendingAcknowledgement_.reset();
}

void SimulatedCorrectionModule::write(const std::string& name, const std::string& text) {
    if (writeRecordFile(folder_.parent_path(), folder_ / name, text)) return;
    // The folder is gone: make it again, and write the generation again at the next round.
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    writeRecordFile(folder_.parent_path(), folder_ / name, text);
    // An empty text equals no generation, so when a status write found the folder gone, the next
    // tick writes "generation" too.
    writtenGeneration_.clear();
}

void SimulatedCorrectionModule::tick() {
    if (!readEngineFiles() || switches_.silent) return;
    const std::string generation = generation_ + (switches_.generationLineBreak ? "\n" : "");
    // The line break is part of the comparison, so turning that switch on or off rewrites the file
    // at once.
    if (generation != writtenGeneration_ || ++roundsSinceGeneration_ >= kGenerationRewriteRounds) {
        write("generation", generation);
        writtenGeneration_ = generation;
        roundsSinceGeneration_ = 0;
    }
    // Writing the two files in turn leaves the previous round's record in place while the new one
    // is written.
    write(writeA_ ? "status-a" : "status-b", statusText());
    writeA_ = !writeA_;
}

bool SimulatedCorrectionModule::readEngineFiles() {
    if (!host_.running || !host_.running()) return false;
    // A missing or malformed file keeps the last value read instead of clearing it.
    if (auto words = linesOf(readSmall(folder_ / "client")); words.size() >= 3 && words[0] == "v1") client_ = words[2];
    if (mode_ == Mode::whiteBalance) {
        if (auto lines = linesOf(readSmall(folder_ / "axis")); lines.size() >= 4 && lines[0] == "v1") axis_ = lines[3];
    }
    if (mode_ == Mode::crop) readCropFiles();
    readRequest();
    auto photo = host_.photo();
    // Checked after the request, so a session begun in this round is compared with its own photo,
    // while one whose photo was left ends even if the engine sends nothing more.
    if (!session_.empty() && (!photo || photo->owner != sessionOwner_)) {
        session_.clear();  // another photo: the session is over
        paused_ = false;
    }
    if (pendingAcknowledgement_ && switches_.acknowledgementDelay >= 0 &&
        clock_.now() - pauseSeenAt_ >= switches_.acknowledgementDelay) {
        // The larger number wins: if pause 4 is still waiting when move 5 is acknowledged, the
        // status stays at 5 and does not fall back to 4.
        acknowledged_ = std::max(acknowledged_, *pendingAcknowledgement_);
        pendingAcknowledgement_.reset();
    }
    return true;
}

void SimulatedCorrectionModule::readRequest() {
    auto lines = linesOf(readSmall(folder_ / "request"));
    if (mode_ == Mode::crop) {
        if (lines.size() != 12 || lines[0] != "crop1" || lines[1] != generation_) return;
        take(lines[4], lines[2], integer(lines[5]), decimal(lines[6]), 0);
        return;
    }
    if (lines.size() != 9 || lines[0] != "v1" || lines[1] != generation_) return;
    double tint = 0;
    if (mode_ == Mode::whiteBalance) {
        // The tint comes in a second file, which may belong to another request. It counts only if
        // its session and sequence match; otherwise the tint total is 0, which apply() turns into
        // the tint at the session's start.
        auto tintLines = linesOf(readSmall(folder_ / "request-tint"));
        if (tintLines.size() == 9 && tintLines[2] == lines[2] && tintLines[5] == lines[5]) tint = decimal(tintLines[6]);
    }
    take(lines[4], lines[2], integer(lines[5]), decimal(lines[6]), tint);
}

void SimulatedCorrectionModule::readCropFiles() {
    auto intent = readSmall(folder_ / "intent");
    if (intent && *intent != lastIntent_) {
        lastIntent_ = *intent;
        auto lines = linesOf(intent);
        // A refresh of the same claim in the same mode is not a new intent.
        if (lines.size() == 7 && lines[0] == "crop2" && (intents_.empty() || intents_.back() != lines[5] || lines[2] != lastActivation_)) {
            intents_.push_back(lines[5]);
        }
        if (lines.size() == 7) lastActivation_ = lines[2];
    }
    auto close = readSmall(folder_ / "close");
    // Compared by content, since the file stays on disk: the same close text read in later rounds
    // counts once.
    if (close && *close != lastClose_) {
        lastClose_ = *close;
        if (close->rfind("crop-close1\n", 0) == 0) ++closes_;
    }
}

// Takes in one request and moves the session on. Requests with a bad number or an old sequence are
// dropped without a trace; others are listed in taken_ even when no session accepts them.
void SimulatedCorrectionModule::take(const std::string& phase, const std::string& session, std::int64_t sequence,
                                     double total, double tint) {
    if (sequence <= 0 || !std::isfinite(total) || !std::isfinite(tint)) return;
    // The request file is read again every round. After sequence 3 of a session, a repeated 3 or a
    // late 2 stops here, while another session starts counting afresh.
    if (!taken_.empty() && session == lastSession() && sequence <= lastSequence_) return;
    if (session != lastSession()) lastSequence_ = 0;
    lastSequence_ = sequence;
    lastTakenSession_ = session;
    taken_.push_back(Taken{phase, sequence, total, tint, session});
    auto photo = host_.photo();
    const bool develop = host_.module() == "develop";
    if (phase == "begin") {
        // Only one session runs at a time, and a forced phase or input mode refuses new ones. A
        // refused "begin" is not acknowledged.
        if (session_.empty() && develop && photo && !switches_.ignoresSessions && !switches_.phase &&
            !switches_.inputMode) {
            session_ = session;
            sessionOwner_ = photo->owner;
            paused_ = false;
            // The starting values are kept because the totals count from here, not from the
            // previous request.
            if (mode_ == Mode::exposure) base_ = *photo->exposure;
            if (mode_ == Mode::whiteBalance) {
                base_ = *photo->temperature;
                baseTint_ = *photo->tint;
            }
            if (mode_ == Mode::crop) base_ = *photo->angle;
        }
        if (session_ == session) acknowledged_ = sequence;
        return;
    }
    if (session != session_) return;
    if (phase == "move") {
        paused_ = false;
        apply(total, tint);
        acknowledged_ = sequence;
    } else if (phase == "pause") {
        paused_ = true;
        if (switches_.acknowledgementDelay == 0) {
            acknowledged_ = sequence;
        } else if (!pendingAcknowledgement_) {
            pendingAcknowledgement_ = sequence;
            pauseSeenAt_ = clock_.now();
        }
    } else if (phase == "end" || phase == "stop") {
        // "end" applies its final total, while "stop" leaves the photo as the last applied total
        // made it.
        if (phase == "end") apply(total, tint);
        acknowledged_ = sequence;
        session_.clear();
        paused_ = false;
    }
}

// Sets base plus total instead of adding to the current value, so a skipped or repeated move does
// no harm. With a base of 5000 K, totals of 1 and then 3 give 5100 and 5300 K. Nothing is written
// to a photo other than the session's own.
void SimulatedCorrectionModule::apply(double total, double tint) {
    auto photo = host_.photo();
    if (!photo || photo->owner != sessionOwner_) return;
    switch (mode_) {
        case Mode::exposure:
            *photo->exposure = base_ + total;
            break;
        case Mode::whiteBalance:
            *photo->temperature = base_ + total * 100;
            *photo->tint = baseTint_ + tint * 10;
            break;
        case Mode::crop:
            *photo->angle = base_ + total;
            break;
    }
    if (host_.changed) host_.changed();
}

// Works out the real state first and lays the switches over it afterwards, so a forced phase
// changes the report but not the session.
std::string SimulatedCorrectionModule::statusText() {
    if (switches_.malformed) return "not a status record\n";
    auto photo = host_.photo();
    const bool develop = host_.module() == "develop";
    std::string phase;
    std::string message;
    std::string inputMode = "eligible";
    bool holdsPhoto = develop && photo.has_value();
    if (!develop) {
        phase = "blocked";
        inputMode = "loading";
        message = mode_ == Mode::crop ? "crop-not-develop" : "Open Develop";
    } else if (!photo) {
        phase = "blocked";
    } else {
        // The crop module holds a paused session's angle but goes on reporting the session as
        // active: the engine resumes it with "move" and ends it when it reads anything else.
        phase = session_.empty() ? "ready" : (paused_ && mode_ != Mode::crop ? "paused" : "active");
    }
    if (switches_.phase) {
        phase = *switches_.phase;
        // A phase other than these three reports no photo, so owner and value both become "-".
        holdsPhoto = holdsPhoto && (phase == "ready" || phase == "active" || phase == "paused");
    }
    if (switches_.inputMode) inputMode = *switches_.inputMode;
    std::string value = "-";
    if (holdsPhoto) {
        switch (mode_) {
            case Mode::exposure:
                value = number(*photo->exposure, 4);
                break;
            case Mode::whiteBalance:
                value = number(*photo->temperature, 1);
                message = "wb|" + number(*photo->temperature, 1) + "|" + number(*photo->tint, 1) + "|2000|50000|-150|150";
                break;
            case Mode::crop:
                value = number(*photo->angle, 4);
                if (switches_.freeDrag) message = "crop||crop";
                break;
        }
    }
    if (switches_.message) message = *switches_.message;
    if (switches_.oversized) message += std::string(2100, '.');
    const bool inSession = phase == "active" || phase == "paused";
    const std::string& shownSession = session_.empty() && switches_.phase ? otherClientSession_ : session_;
    const std::string scope = !develop || !photo ? "none" : (host_.maskSelected() && mode_ != Mode::crop ? "mask" : "global");
    // Twelve fields, one to a line in fixed order. A "-" or an empty message keeps its line, so
    // later fields never move up.
    std::string text;
    for (const std::string& line :
         {std::string("v4"), number(clock_.now() - switches_.staleBy, 6), generation_, phase, inSession && !shownSession.empty() ? shownSession : "-",
          holdsPhoto ? photo->owner : "-", value, message, std::to_string(acknowledged_), host_.catalog(), inputMode, scope}) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace kestrune
