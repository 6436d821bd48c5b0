// The plug-in's tracked-edits records as a plug-in of another version (or damage) writes them:
// the state record, the recorded list, the visual selection and the module record. The input is
// the state, a NUL byte, the list, a NUL byte, the visual selection, a NUL byte, then the module
// record; "NONCE" in the state stands for the nonce of the copy request in flight. The readers
// accept only what the records say (a list written again from what it read reads the same, a copy
// request is settled only by a record naming it), and the service's poll reads them all from the
// exchange folder without a crash or a sanitizer report, publishing only what they say.
#include "FuzzLightroomSession.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Widget/PluginHeartbeat.hpp"
#include "Kestrune/Widget/RecordedEditEntry.hpp"
#include "Kestrune/Widget/RecordedEditsClearRequest.hpp"
#include "Kestrune/Widget/RecordedEditsProjection.hpp"
#include "Kestrune/Widget/RecordedSyncDispatch.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Kestrune/Widget/VisualSelectionSnapshot.hpp"
#include "Platform/Files.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace kestrune;

namespace {

const std::string kGeneration = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
constexpr int kHost = 4242;

std::string percentEncoded(std::string_view field) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : field) out += {'%', kDigits[c >> 4], kDigits[c & 15]};
    return out;
}

std::string replacedAll(std::string_view text, std::string_view from, const std::string& to) {
    std::string out;
    for (std::size_t start = 0;;) {
        const auto found = text.find(from, start);
        out += text.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start);
        if (found == std::string_view::npos) return out;
        out += to;
        start = found + from.size();
    }
}

// Whether `part` is `whole` with some entries left out, the order kept.
bool isSubsequence(const std::vector<RecordedEditEntry>& part, const std::vector<RecordedEditEntry>& whole) {
    std::size_t i = 0;
    for (const auto& entry : whole) {
        if (i < part.size() && part[i] == entry) ++i;
    }
    return i == part.size();
}

void checkList(std::string_view state, std::string_view list) {
    const auto stateLines = Unicode::splitAtLineFeeds(state);
    auto entries = RecordedEditEntry::parse(list, state);
    const RecordedEditsExclusions none({});
    const auto projection = RecordedEditsProjection::make(state, list, none);
    FUZZ_CHECK(!projection || entries);
    if (!entries) return;
    FUZZ_CHECK(stateLines.size() >= 9 && LightroomPlugin::integer(stateLines[3]) == std::int64_t(entries->size()));
    bool utf8 = true;
    std::string again = "v1\n" + std::string(stateLines[8]);
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const auto& entry = (*entries)[i];
        for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK((*entries)[j].id != entry.id);
        utf8 = utf8 && Unicode::isValidUtf8(entry.id) && Unicode::isValidUtf8(entry.name) &&
               Unicode::isValidUtf8(entry.value);
        again += "\n" + percentEncoded(entry.id) + "\t" + percentEncoded(entry.name) + "\t" + percentEncoded(entry.value);
        (void)entry.title();
        FUZZ_CHECK(entry.displayValue(Platform::current().text).empty() == entry.value.empty());
    }
    // What the application reads (UTF-8 records) survives its own encoding.
    if (utf8) FUZZ_CHECK(RecordedEditEntry::parse(again, state) == entries);

    if (!projection) return;
    FUZZ_CHECK(projection->recorded == entries->size() && isSubsequence(projection->visible, *entries));
    for (const auto& entry : *entries) {
        const bool shown = std::find(projection->visible.begin(), projection->visible.end(), entry) != projection->visible.end();
        FUZZ_CHECK(shown || entry.id == "ToneCurveName2012");
    }
    const RecordedEditsExclusions all({"transform", "crop", "remove", "masks", "temperature", "toneCurve"});
    if (auto narrowed = RecordedEditsProjection::make(state, list, all)) {
        FUZZ_CHECK(isSubsequence(narrowed->visible, *entries));
        for (const auto& entry : narrowed->visible) FUZZ_CHECK(!all.excludes(entry.id));
    }
}

void checkVisualSelection(std::string_view visual, double now) {
    auto snapshot = VisualSelectionSnapshot::parse(visual, kGeneration, now);
    if (!snapshot) return;
    const auto lines = Unicode::splitAtLineFeeds(visual);
    FUZZ_CHECK(lines.size() == 5 && lines[0] == "visual-selection-v1" && lines[1] == kGeneration);
    FUZZ_CHECK(snapshot->selected > 0 && LightroomPlugin::integer(lines[3]) == snapshot->selected);
    FUZZ_CHECK(!snapshot->owner.empty() && snapshot->owner == lines[4]);
    const std::string again = "visual-selection-v1\n" + kGeneration + "\n" + std::string(lines[2]) + "\n" +
                              std::to_string(snapshot->selected) + "\n" + snapshot->owner;
    FUZZ_CHECK(VisualSelectionSnapshot::parse(again, kGeneration, now) == snapshot);
    // A second later it is too old.
    FUZZ_CHECK(!VisualSelectionSnapshot::parse(visual, kGeneration, now + 1));
}

void checkClearRequest(std::string_view state, double now) {
    const auto lines = Unicode::splitAtLineFeeds(state);
    const std::string owner = lines.size() >= 9 ? std::string(lines[8]) : std::string();
    auto request = RecordedEditsClearRequest::make(state, kGeneration, owner, now);
    if (!request) return;
    FUZZ_CHECK(request->command == "resetCurrent:" + kGeneration + ":" + owner);
    FUZZ_CHECK(lines[5] == "idle" && lines[6].empty() && LightroomPlugin::integer(lines[3]) >= 1);
    FUZZ_CHECK(!RecordedEditsClearRequest::make(state, kGeneration, owner, now + 5));
    FUZZ_CHECK(!RecordedEditsClearRequest::make(state, kGeneration + "\n", owner, now));
}

void checkDispatch(std::string_view state, double now) {
    RecordedSyncDispatch dispatch;
    const auto message = dispatch.begin("sync|1|1|1", kGeneration, kHost);
    FUZZ_CHECK(message && dispatch.nonce);
    const std::string nonce = *dispatch.nonce;
    const std::string answered = replacedAll(state, "NONCE", nonce);
    const auto lines = Unicode::splitAtLineFeeds(answered);
    dispatch.observe(answered, kGeneration, kHost, now);
    const auto names = [&](std::size_t line) { return lines.size() == 13 && lines[line] == nonce; };
    if (dispatch.isEmpty()) FUZZ_CHECK(names(11) || names(12));
    if (dispatch.acknowledged) FUZZ_CHECK(names(10) || names(11) || names(12));
    // Another Lightroom process frees the slot whatever the record says.
    if (!dispatch.isEmpty()) {
        dispatch.observe(answered, kGeneration, kHost + 1, now);
        FUZZ_CHECK(dispatch.isEmpty());
    }
}

SimulatedPlatform& session() { return fuzz::lightroomSession(); }

void writeRecord(const char* name, std::string_view text) {
    const auto path = session().home().pluginExchange() / name;
    std::error_code error;
    std::filesystem::remove(path, error);
    if (!text.empty()) FUZZ_CHECK(Files::writeAtomically(path, std::string(text)));
}

void poll(std::string_view state, std::string_view list, std::string_view visual, std::string_view module) {
    writeRecord(LightroomPlugin::kGenerationFile, kGeneration);
    writeRecord(LightroomPlugin::kStateFile, state);
    writeRecord(LightroomPlugin::kListFile, list);
    writeRecord(LightroomPlugin::kVisualSelectionFile, visual);
    writeRecord(LightroomPlugin::kModuleFile, module);
    TrackedEditsService tracked;
    tracked.poll();
    tracked.readVisualSelection();
    // What the service publishes of the record comes from it.
    const auto lines = Unicode::splitAtLineFeeds(state);
    if (tracked.available.get()) {
        FUZZ_CHECK(Unicode::isValidUtf8(state) && lines.size() >= 7 && lines[0] == "v1");
        FUZZ_CHECK(tracked.error.get() == lines[6]);
    }
    for (const auto& entry : tracked.recordedEntries.get()) {
        FUZZ_CHECK(Unicode::isValidUtf8(entry.id) && Unicode::isValidUtf8(entry.name) && Unicode::isValidUtf8(entry.value));
    }
    fuzz::emptyExchangeFolder();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto state = fuzz::nextPart(input);
    const auto list = fuzz::nextPart(input);
    const auto visual = fuzz::nextPart(input);
    const auto module = input;
    const double now = session().clock().now();

    checkList(state, list);
    checkVisualSelection(visual, now);
    checkClearRequest(state, now);
    checkDispatch(state, now);
    const auto heartbeat = PluginHeartbeat::read(Unicode::splitAtLineFeeds(state), visual, now);
    FUZZ_CHECK(std::isfinite(heartbeat.age) && std::isfinite(heartbeat.threshold) &&
               heartbeat.threshold >= PluginHeartbeat::kMinimumThreshold);

    poll(state, list, visual, module);
    return 0;
}
