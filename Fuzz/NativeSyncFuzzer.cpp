// The widget's native sync records from outside: the plug-in's request file
// ("Kestrune.tracked-native", formats v2 to v8), the state record the history, coverage and reset
// notices are made from, the generation file, and the window recovery record of the settings. The
// input is the request, a NUL byte, the state record, a NUL byte, the generation, a NUL byte, then a
// property list (binary or XML) of that record. An accepted request keeps its format's rules and
// reads the same when written again; the service answers every request file it cannot take and
// removes it; the files the application writes for the plug-in keep their own line counts whatever
// the records hold; the recovery record moves only an off-screen dialog of the running Lightroom,
// onto a display.
#include "FuzzLightroomSession.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Kestrune/Widget/PhotoResetInput.hpp"
#include "Kestrune/Widget/TechnicalSyncWindow.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Kestrune/Widget/TrackedHistoryInput.hpp"
#include "Kestrune/Widget/TrackedNativeRequest.hpp"
#include "Platform/Files.hpp"
#include "Platform/PlistValue.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/UserDefaults.hpp"
#include "Simulator/SimulatedLightroomSyncDialog.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

using namespace kestrune;

namespace {

using Mode = TrackedNativeRequest::Mode;

// The request in the newest format that carries it.
std::string written(const TrackedNativeRequest& request) {
    const auto flag = [](bool value) { return value ? "1" : "0"; };
    std::string tag = "v5";
    if (!request.exclusionOptions.empty()) {
        tag = "v8";
    } else if (request.manual()) {
        tag = "v7";
    }
    std::string text = tag + "\n" + request.token + "\n" + std::string(TrackedNativeRequest::rawValue(request.mode)) + "\n" +
                       (request.expectsMaskDecision ? "masks" : "no-masks") + "\n" + flag(request.excludeTransform) + "\n" +
                       flag(request.excludeCrop) + "\n" + flag(request.excludeRetouch);
    if (tag == "v8") {
        text += "\n";
        for (const auto& id : request.exclusionOptions) text += (&id == &*request.exclusionOptions.begin() ? "" : ",") + id;
    }
    for (const auto& mask : request.masks) text += "\n" + mask;
    return text;
}

void checkRequest(std::string_view text) {
    const auto& catalog = SyncExclusionCatalog::shared();
    FUZZ_CHECK(!catalog.ids().empty());
    auto request = TrackedNativeRequest::parse(text, catalog);
    if (!request) return;
    const auto lines = Unicode::splitAtLineFeeds(text);
    const std::string_view tag = lines.front();
    FUZZ_CHECK(tag == "v2" || tag == "v3" || tag == "v4" || tag == "v5" || tag == "v7" || tag == "v8");
    FUZZ_CHECK(!request->token.empty() && request->token == lines[1]);
    FUZZ_CHECK(request->manual() == (tag == "v7" || (tag == "v8" && request->mode == Mode::manualAll)));
    if (request->mode == Mode::allWithoutMasks) FUZZ_CHECK(!request->expectsMaskDecision && (tag == "v5" || tag == "v8"));
    if (request->mode == Mode::manualMasks) FUZZ_CHECK(!request->excludeTransform && !request->excludeCrop && !request->excludeRetouch);
    if (request->mode == Mode::tracked) {
        FUZZ_CHECK(!request->masks.empty());
        for (const auto& mask : request->masks) FUZZ_CHECK(!mask.empty() && mask.find('\n') == std::string::npos);
    } else {
        FUZZ_CHECK(request->masks.empty());
    }
    if (tag == "v2") FUZZ_CHECK(!request->excludeTransform && !request->excludeCrop && !request->excludeRetouch);
    if (tag == "v3") FUZZ_CHECK(!request->excludeRetouch);
    FUZZ_CHECK(request->exclusionOptions.empty() == (tag != "v8"));
    for (const auto& id : request->exclusionOptions) {
        auto found = catalog.byID().find(id);
        FUZZ_CHECK(found != catalog.byID().end() && !found->second.adobeKey.empty());
    }
    FUZZ_CHECK(TrackedNativeRequest::modeFromRawValue(TrackedNativeRequest::rawValue(request->mode)) == request->mode);
    // Written again in its newest format, the request reads the same.
    FUZZ_CHECK(TrackedNativeRequest::parse(written(*request), catalog) == request);
}

SimulatedPlatform& session() { return fuzz::lightroomSession(); }

// The service takes the request file: a request it can carry out starts a run under its token;
// any other file is answered as invalid. Either way the file is gone.
void checkService(std::string_view text) {
    auto& sim = session();
    const auto exchange = sim.home().pluginExchange();
    const auto path = exchange / LightroomPlugin::kNativeFile;
    FUZZ_CHECK(Files::writeAtomically(path, std::string(text)));
    std::optional<TrackedNativeRequest> expected;
    if (Unicode::isValidUtf8(text)) expected = TrackedNativeRequest::parse(text);
    {
        TrackedEditsService tracked;
        tracked.takeNativeRequest();
        std::error_code error;
        FUZZ_CHECK(!std::filesystem::exists(path, error));
        const auto reply = LightroomPlugin::readRecord(exchange / LightroomPlugin::kRequestFile);
        if (expected) {
            FUZZ_CHECK(tracked.token == expected->token);
            FUZZ_CHECK(!reply);
        } else {
            FUZZ_CHECK(!tracked.token);
            FUZZ_CHECK(reply == std::optional<std::string>(TrackedEditsService::kInvalidNativeReply));
        }
    }
    fuzz::emptyExchangeFolder();
}

// The files made from the state record and the generation: the history rows, the coverage and
// the reset notice.
void checkWrittenRecords(std::string_view state, std::string_view generation, double now) {
    const auto stateLines = Unicode::splitAtLineFeeds(state);
    TrackedHistoryInput history;
    std::int64_t rows = 0;
    for (int i = 0; i < 3; ++i) {
        const auto kind = i == 1 ? TrackedHistoryInput::Kind::edit : TrackedHistoryInput::Kind::undo;
        const bool armed = history.armed;
        auto text = history.append(kind, state, now);
        if (!text) {
            FUZZ_CHECK(history.sequence == rows);
            continue;
        }
        FUZZ_CHECK(kind != TrackedHistoryInput::Kind::edit || armed);
        ++rows;
        const auto lines = Unicode::splitAtLineFeeds(*text);
        FUZZ_CHECK(lines.size() == 2 + static_cast<std::size_t>(rows) && lines[0] == "v1" && lines[1] == history.session);
        const auto fields = Unicode::split(lines.back(), '\t');
        FUZZ_CHECK(fields.size() == 4 && fields[0] == std::to_string(rows) && fields[2] == toString(kind));
        FUZZ_CHECK(stateLines.size() >= 9 && fields[3] == stateLines[8]);
        // Four seconds later the record is too old for another row.
        FUZZ_CHECK(!TrackedHistoryInput(history).append(TrackedHistoryInput::Kind::undo, state, now + 5));
    }

    if (auto coverage = history.coveragePayload(generation, now, true)) {
        const auto lines = Unicode::splitAtLineFeeds(*coverage);
        FUZZ_CHECK(lines.size() == 5 && lines[4] == generation && lines[3] == "ready");
        FUZZ_CHECK(LightroomPlugin::isGenerationText(generation));
    }

    if (auto owner = PhotoResetInput::owner(state, now)) {
        FUZZ_CHECK(!owner->empty() && owner->find('\t') == std::string::npos && owner->find('\n') == std::string::npos);
        FUZZ_CHECK(stateLines.size() > 8 && *owner == stateLines[8]);
        FUZZ_CHECK(!PhotoResetInput::owner(state, now + 5));
        if (LightroomPlugin::isGenerationText(generation)) {
            const PhotoResetInput::Click click{"NONCE", std::string(generation), *owner, now, {}};
            for (const char* kind : {"prepare", "commit", "cancel"}) {
                const std::string notice = click.payload(kind);
                const auto lines = Unicode::splitAtLineFeeds(notice);
                FUZZ_CHECK(lines.size() == 6 && lines[3] == *owner && lines[5] == kind);
            }
        }
    }
}

// The window recovery record the settings may hold at start-up ("pid" 4242 stands for the running
// Lightroom's process): with Lightroom running it is always used up, and only a record of that
// Lightroom brings its off-screen Synchronize Settings window back onto a display.
void checkWindowRecovery(std::string_view settings) {
    auto& sim = session();
    auto& dialog = sim.lightroom().syncDialog();
    if (!dialog.isOpen()) {
        dialog.switches().offScreen = true;
        sim.lightroom().setSelectedPhotos(2);
        sim.lightroom().openSyncDialog();
        FUZZ_CHECK(dialog.isOpen());
    }
    const Rect offScreen(-4000, -4000, 520, 620);
    dialog.dialogNode()->setFrame(offScreen);
    auto& defaults = sim.defaults();
    defaults.remove(TechnicalSyncWindow::kRecoveryKey);
    auto value = PlistValue::parse(std::string(settings));
    const auto* stored = value ? value->dictionaryValue() : nullptr;
    if (!stored) return;
    PlistValue::Dictionary record = *stored;
    bool ours = false;
    if (auto pid = record.find("pid"); pid != record.end() && pid->second.integerValue()) {
        const auto lightroom = static_cast<std::int64_t>(sim.lightroom().pid());
        ours = *pid->second.integerValue() == 4242 || *pid->second.integerValue() == lightroom;
        if (ours) pid->second = PlistValue(lightroom);
    }
    defaults.set(TechnicalSyncWindow::kRecoveryKey, PlistValue(record));
    TechnicalSyncWindow window;
    window.recoverIfNeeded([](const AXElementRef& element, const std::string& english) {
        return TrackedEditsService::matches(element, english);
    });
    const auto frame = dialog.dialogNode()->frame();
    FUZZ_CHECK(frame.has_value());
    bool visible = false;
    for (const auto& display : TechnicalSyncWindow::displays()) visible = visible || !frame->intersection(display).isEmpty();
    if (ours) {
        FUZZ_CHECK(visible && !defaults.contains(TechnicalSyncWindow::kRecoveryKey));
    } else {
        FUZZ_CHECK(*frame == offScreen);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto request = fuzz::nextPart(input);
    const auto state = fuzz::nextPart(input);
    const auto generation = fuzz::nextPart(input);
    const auto settings = input;
    const double now = session().clock().now();

    checkRequest(request);
    checkService(request);
    checkWrittenRecords(state, generation, now);
    checkWindowRecovery(settings);
    return 0;
}
