#pragma once

#include "Platform/Clock.hpp"
#include "Platform/RunLoop.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class SimulatedLightroom;

// The correction module of the application's Lightroom plug-in, as the simulation runs it: one
// instance per correction mode folder. On each tick it reads the engine's files ("client",
// "request", for white balance "request-tint" and "axis", for crop "intent" and "close"), takes
// sessions, acknowledges pauses, applies the totals to the photo Lightroom shows, and writes its
// "generation" and a status record, alternately to "status-a" and "status-b", whole and
// atomically. Its switches make it misbehave the ways the engine must survive.
//
// Units it gives the totals: exposure — the total is EV added to the photo's exposure at the
// session's start; white balance — one unit of the temperature total is 100 K, one unit of the
// tint total 10 tint steps; crop — the first total is degrees added to the straighten angle.
class SimulatedCorrectionModule {
public:
    enum class Mode { exposure, whiteBalance, crop };

    // The photo the module works on, as Lightroom shows it.
    struct Photo {
        std::string owner;
        double* exposure = nullptr;
        double* temperature = nullptr;
        double* tint = nullptr;
        double* angle = nullptr;
    };
    // What the module asks of Lightroom.
    struct Host {
        std::function<bool()> running;           // Lightroom runs with the plug-in loaded
        std::function<std::string()> module;     // "develop", "library", …
        std::function<std::optional<Photo>()> photo;
        std::function<std::string()> catalog;    // "-" without a catalog
        std::function<bool()> maskSelected;
        std::function<void()> changed;           // the module changed the photo's settings (optional)
    };
    struct Switches {
        bool silent = false;                  // writes nothing (old files stay)
        double staleBy = 0;                   // the written time lies this far back (negative: ahead)
        bool malformed = false;               // the status files hold no record
        bool oversized = false;               // the status files grow past 2048 bytes
        bool generationLineBreak = false;     // "generation" ends with a line break
        std::optional<std::string> phase;     // "blocked", "error" in place of the real phase; "active" or
                                              // "paused" without a session of its own shows another client's
        std::optional<std::string> inputMode; // "loading", "blocked" in place of "eligible"
        std::optional<std::string> message;   // in place of the real message ("crop-frame-unavailable" …)
        double acknowledgementDelay = 0;      // seconds before a pause is acknowledged; negative: never
        bool freeDrag = false;                // crop: the frame may be dragged ("crop||crop")
        bool ignoresSessions = false;         // never takes a session up
    };
    // One request file as the module took it in.
    struct Taken {
        std::string phase;
        std::int64_t sequence = 0;
        double total = 0;
        double tintTotal = 0;
        std::string session;
    };

    SimulatedCorrectionModule(Mode mode, std::filesystem::path folder, const Clock& clock, Host host);
    ~SimulatedCorrectionModule();
    SimulatedCorrectionModule(const SimulatedCorrectionModule&) = delete;
    SimulatedCorrectionModule& operator=(const SimulatedCorrectionModule&) = delete;

    // The module of a correction inside the simulated Lightroom, working on its Develop photos.
    static std::unique_ptr<SimulatedCorrectionModule> forLightroom(Mode mode, SimulatedLightroom& lightroom,
                                                                     const std::filesystem::path& exchangeFolder,
                                                                     const Clock& clock);
    static const char* folderName(Mode mode);

    // Ticks every `cadence` seconds on the loop (common modes) from now on.
    void start(RunLoop& loop, double cadence = 0.05);
    void stop();
    bool isRunning() const { return timer_ != nullptr; }
    // One round: read, act, write.
    void tick();
    // The first half of a round: reads the engine's files and acts on them, writing nothing; false
    // (and nothing read) while the host is not running.
    bool readEngineFiles();
    // A new run: a new generation, no session.
    void restart();

    Mode mode() const { return mode_; }
    Switches& switches() { return switches_; }
    const std::string& generation() const { return generation_; }
    const std::string& session() const { return session_; }
    const std::filesystem::path& folder() const { return folder_; }
    // What the module took in, in order (a request seen again is not listed twice).
    const std::vector<Taken>& taken() const { return taken_; }
    // The crop intent modes seen, in order (a refresh of the same claim and mode counted once), and
    // the close files seen.
    const std::vector<std::string>& intents() const { return intents_; }
    int closes() const { return closes_; }
    // The client file's last word ("enabled", "disabled"), or empty.
    const std::string& client() const { return client_; }
    const std::string& axis() const { return axis_; }

private:
    void readRequest();
    void readCropFiles();
    void take(const std::string& phase, const std::string& session, std::int64_t sequence, double total, double tint);
    void apply(double total, double tint);
    std::string statusText();
    void write(const std::string& name, const std::string& text);

    Mode mode_;
    std::filesystem::path folder_;
    const Clock& clock_;
    Host host_;
    Switches switches_;
    TimerHandle timer_;
    std::string generation_;
    std::string session_;
    std::string otherClientSession_;
    bool paused_ = false;
    std::int64_t acknowledged_ = 0;
    std::int64_t lastSequence_ = 0;
    std::string lastTakenSession_;
    const std::string& lastSession() const { return lastTakenSession_; }
    std::optional<std::int64_t> pendingAcknowledgement_;
    double pauseSeenAt_ = 0;
    double base_ = 0;
    double baseTint_ = 0;
    std::string sessionOwner_;
    bool writeA_ = true;
    // The "generation" text last written and the rounds since: it is written again when it
    // changes, and every few rounds in case the file went.
    std::string writtenGeneration_;
    int roundsSinceGeneration_ = 0;
    std::vector<Taken> taken_;
    std::vector<std::string> intents_;
    std::string lastIntent_;
    std::string lastActivation_;
    std::string lastClose_;
    int closes_ = 0;
    std::string client_;
    std::string axis_;
};

}  // namespace kestrune
