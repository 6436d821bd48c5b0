/*
 * Ties the simulated plug-in and its correction modules to the simulated Lightroom's loading and
 * unloading. Lightroom's loader callback queues a load on the run loop, while its unloader stops
 * both parts at once and voids loads still queued. The manual switches go through the same load
 * and unload, so records and modules start and stop together.
 */
#include "LiveSession/LiveLightroomPlugin.hpp"

#include "Simulator/SimulatedLightroom.hpp"
#include "Simulator/SimulatedProcessorTime.hpp"

#include <QSocketNotifier>

namespace kestrune {

LiveLightroomPlugin::LiveLightroomPlugin(SimulatedLightroom& lightroom, const HomeFolders& home, RunLoop& loop,
                                         const Clock& clock)
    : lightroom_(lightroom),
      loop_(loop),
      plugin_(std::make_unique<SimulatedLightroomPlugin>(lightroom, home, loop, clock)),
      modules_(SimulatedCorrectionModules::forLightroom(lightroom, home.pluginExchange(), clock)) {
    plugin_->setFollowsLightroom(true);
    // The modules stay stopped until a load restarts them.
    modules_->stop();
    if (modules_->changeDescriptor() >= 0) {
        changes_ = std::make_unique<QSocketNotifier>(modules_->changeDescriptor(), QSocketNotifier::Read);
        QObject::connect(changes_.get(), &QSocketNotifier::activated, [this] {
            SimulatedProcessorTime::Scope meter;
            modules_->answerChanges();
        });
    }
    // Lightroom loads the plug-in on the main loop's next turn, as the plug-in's own loader does;
    // a load that Lightroom took back before that turn (disabled, or a new start) does not happen.
    std::weak_ptr<bool> alive = alive_;
    // A load queued while the count is 0 does nothing if an unload has made it 1 by the time it
    // runs. The queued job can also outlive this object, so it checks `alive` before it touches a
    // member.
    lightroom_.setPluginLoader([this, alive] {
        loop_.async([this, alive, ticket = loads_] {
            if (alive.lock() && ticket == loads_ && lightroom_.isRunning()) load();
        });
    });
    lightroom_.setPluginUnloader([this] {
        ++loads_;
        unload();
    });
}

LiveLightroomPlugin::~LiveLightroomPlugin() {
    // Both callbacks hold `this` and Lightroom outlives this object, so they are taken back first.
    // The notifier goes before the modules whose descriptor it watches.
    lightroom_.setPluginLoader(nullptr);
    lightroom_.setPluginUnloader(nullptr);
    changes_.reset();
    modules_->stop();
}

bool LiveLightroomPlugin::isRunning() const { return plugin_->isLoaded() && lightroom_.isRunning(); }

void LiveLightroomPlugin::setRunning(bool running) {
    if (running == plugin_->isLoaded()) return;
    running ? load() : unload();
}

void LiveLightroomPlugin::load() {
    plugin_->start(kRecordCadence);
    modules_->restart();
    modules_->start(loop_, kModuleCadence);
}

void LiveLightroomPlugin::unload() {
    plugin_->stop();
    modules_->stop();
}

void LiveLightroomPlugin::setSilent(bool silent) {
    silent_ = silent;
    // Silence is a switch of each record kind, so it is set on them one by one.
    for (std::size_t i = 0; i < SimulatedLightroomPlugin::kRecordCount; ++i) {
        plugin_->switches(static_cast<SimulatedLightroomPlugin::Record>(i)).silent = silent;
    }
    modules_->setSilent(silent);
    // Nor does it answer: the key requests stay where the application wrote them.
    plugin_->tracking().keyRequests =
        silent ? SimulatedLightroomPlugin::Tracking::KeyRequests::leave : SimulatedLightroomPlugin::Tracking::KeyRequests::carryOut;
}

void LiveLightroomPlugin::restart() {
    // Without a loaded plug-in a restart is a plain load, which also starts the modules' cadence.
    if (!plugin_->isLoaded()) return load();
    plugin_->start(kRecordCadence);
    modules_->restart();
}

std::string LiveLightroomPlugin::stateSignature() const {
    return std::string(isRunning() ? "running " : "stopped ") + (silent_ ? "silent " : "writing ") + plugin_->generation();
}

}  // namespace kestrune
