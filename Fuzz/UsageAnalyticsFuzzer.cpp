// Usage analytics from outside: the stored queue ("state.json"), the bundle's analytics resource,
// the plug-in's record of a dispatched sync and the analytics server's answer to a batch. The
// input is the stored state, a NUL byte, the resource, a NUL byte, the plug-in's record, a NUL
// byte, then the answer (its first byte picks the status, the rest is the body). A state that reads
// is written back and reads the same; the state the service keeps after its start can always be
// written; a resource and a record are accepted only as their rules say; a batch is taken as
// delivered only by the answer the transport accepts.
#include "FuzzSupport.hpp"

#include "AnalyticsCore/AnalyticsConfiguration.hpp"
#include "AnalyticsCore/AnalyticsState.hpp"
#include "AnalyticsCore/AnalyticsSyncResult.hpp"
#include "AnalyticsCore/AnalyticsTransport.hpp"
#include "AnalyticsCore/PostHogAnalyticsPayload.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/VersionPattern.hpp"
#include "Simulator/ScriptedHttpsClient.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using namespace kestrune;

namespace {

constexpr double kNow = 1800000000.0;  // Unix seconds, the harness's "now"
const std::string kGeneration = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
const Uuid kOperation = *Uuid::parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
constexpr std::array<int, 8> kStatuses{200, 201, 202, 204, 301, 400, 429, 500};

void checkEnvironment(const AnalyticsEnvironment& stored) {
    const auto clean = stored.cleaned();
    FUZZ_CHECK(clean.cleaned() == clean);
    FUZZ_CHECK(clean.appVersion == "0.0" || matchesVersionPattern(clean.appVersion));
    FUZZ_CHECK(!clean.pluginVersion || matchesVersionPattern(*clean.pluginVersion));
    FUZZ_CHECK(!clean.lightroomVersion || matchesVersionPattern(*clean.lightroomVersion));
    FUZZ_CHECK(clean.osMajor >= 13 && clean.osMajor <= 99 && clean.osMinor >= 0 && clean.osMinor <= 99);
    FUZZ_CHECK(clean.architecture == "x86_64" || clean.architecture == "arm64");
    FUZZ_CHECK(clean.language == "ru" || clean.language == "en" || clean.language == "de" || clean.language == "other");
    FUZZ_CHECK(clean.cohort == stored.cohort && clean.inApplications == stored.inApplications);
}

AnalyticsConfiguration configured() {
    AnalyticsConfiguration configuration;
    configuration.schema = 1;
    configuration.projectToken = "phc_0123456789abcdefABCDEF";
    configuration.host = AnalyticsConfiguration::builtInOrigin();
    return configuration;
}

// The first batch of what the service keeps, as it sends it: a JSON body of one item per event,
// with no null anywhere, or too large a body.
void checkBatch(const std::vector<AnalyticsEvent>& queue) {
    std::vector<AnalyticsEvent> batch;
    for (std::size_t i = 0; i < std::min(queue.size(), PostHogAnalyticsPayload::kMaximumEvents); ++i) {
        batch.push_back(queue[i].cleaned());
    }
    const auto body = PostHogAnalyticsPayload::encode(batch, configured());
    if (const auto* failure = std::get_if<PostHogAnalyticsPayload::Failure>(&body)) {
        FUZZ_CHECK(*failure == PostHogAnalyticsPayload::Failure::tooLarge);
        return;
    }
    const auto& text = std::get<std::string>(body);
    FUZZ_CHECK(text.size() <= PostHogAnalyticsPayload::kMaximumBody);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    FUZZ_CHECK(json.is_object() && json.contains("batch") && json["batch"].is_array() && json["batch"].size() == batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const auto& item = json["batch"][i];
        FUZZ_CHECK(item.is_object() && item.value("uuid", "") == batch[i].id.string());
        const auto time = item.value("timestamp", "");
        FUZZ_CHECK(time.size() == 24 && time[10] == 'T' && time.back() == 'Z');
        FUZZ_CHECK(item.contains("properties") && item["properties"].is_object());
        for (const auto& [key, value] : item["properties"].items()) FUZZ_CHECK(!value.is_null());
    }
}

void checkState(std::string_view bytes) {
    auto state = AnalyticsState::decode(bytes);
    if (!state) return;
    FUZZ_CHECK(Unicode::isValidUtf8(bytes));
    for (const auto& event : state->queue()) {
        const auto clean = event.cleaned();
        FUZZ_CHECK(clean.id == event.id && clean.name == event.name && clean.flow == event.flow);
        FUZZ_CHECK(!clean.durationSeconds || (*clean.durationSeconds >= 0 && *clean.durationSeconds <= 86400));
        checkEnvironment(event.environment);
    }
    // What reads is written back and reads the same.
    if (auto written = state->encoded()) FUZZ_CHECK(AnalyticsState::decode(*written) == state);

    // As the service starts on it with consent: a live flow kept and pruned, any other replaced.
    auto kept = *state;
    const bool renewed = kept.enable(AnalyticsCohort::firstObserved, kNow);
    FUZZ_CHECK(kept.flow() && kept.created() && AnalyticsState::isLive(*kept.created(), kNow));
    if (renewed) FUZZ_CHECK(kept.queue().empty() && kept.milestones().empty());
    FUZZ_CHECK(kept.queue().size() <= AnalyticsState::kQueueLimit);
    for (const auto& event : kept.queue()) {
        FUZZ_CHECK(kNow - event.timestamp >= -AnalyticsState::kNewestEvent && kNow - event.timestamp < AnalyticsState::kOldestEvent);
    }
    // Whatever the service keeps can be written, and reads back the same.
    const auto written = kept.encoded();
    FUZZ_CHECK(written.has_value());
    FUZZ_CHECK(AnalyticsState::decode(*written) == kept);
    checkBatch(kept.queue());

    // A milestone of the flow is queued within the limits, once.
    const AnalyticsEvent event(AnalyticsName::connected, *kept.flow(), Uuid::random(), AnalyticsEnvironment(), AnalyticsStep::ready,
                               AnalyticsOutcome::none, AnalyticsAction::none, std::nullopt, kNow);
    const auto before = kept.queue().size();
    if (kept.enqueue(event, true, kNow)) {
        FUZZ_CHECK(kept.queue().size() == before + 1 && kept.queue().back() == event);
        FUZZ_CHECK(kept.queue().size() <= AnalyticsState::kQueueLimit);
        FUZZ_CHECK(!kept.enqueue(event, true, kNow));
    } else {
        FUZZ_CHECK(kept.queue().size() <= before);
    }
    const AnalyticsEvent foreign(AnalyticsName::opened, Uuid::random(), Uuid::random(), AnalyticsEnvironment(), AnalyticsStep::ready,
                                 AnalyticsOutcome::none, AnalyticsAction::none, std::nullopt, kNow);
    FUZZ_CHECK(!kept.enqueue(foreign, false, kNow));
}

void checkConfiguration(std::string_view bytes) {
    auto configuration = AnalyticsConfiguration::decode(bytes);
    if (!configuration) return;
    FUZZ_CHECK(AnalyticsConfiguration::decode(configuration->encoded()) == configuration);
    if (auto url = configuration->batchURL()) {
        FUZZ_CHECK(configuration->schema == 1 && configuration->host == AnalyticsConfiguration::builtInOrigin());
        FUZZ_CHECK(AnalyticsConfiguration::isProjectToken(configuration->projectToken));
        FUZZ_CHECK(*url == configuration->host + "/batch/");
    }
}

void checkSyncResult(std::string_view text) {
    auto result = AnalyticsSyncResult::parse(text, kGeneration, kOperation, kNow);
    if (!result) return;
    const auto lines = Unicode::exactLines<6>(text);
    FUZZ_CHECK(text.size() <= AnalyticsSyncResult::kMaximumSize && lines);
    FUZZ_CHECK((*lines)[0] == "v1" && (*lines)[1] == kGeneration && Uuid::parse((*lines)[2]) == kOperation);
    FUZZ_CHECK(result->operation == kOperation);
    const auto word = (*lines)[4];
    FUZZ_CHECK((word == "completed" && result->outcome == AnalyticsOutcome::succeeded) ||
               (word == "partial" && result->outcome == AnalyticsOutcome::partial) ||
               (word == "unconfirmed" && result->outcome == AnalyticsOutcome::unconfirmed));
    const auto count = Unicode::parseInteger((*lines)[5]);
    FUZZ_CHECK(count && *count >= 1 && *count <= 100000);
    // Only this run's record, for this operation, written lately, as a whole.
    FUZZ_CHECK(!AnalyticsSyncResult::parse(text, std::nullopt, kOperation, kNow));
    FUZZ_CHECK(!AnalyticsSyncResult::parse(text, kGeneration, Uuid::random(), kNow));
    FUZZ_CHECK(!AnalyticsSyncResult::parse(text, kGeneration, kOperation, kNow + 183));
    FUZZ_CHECK(!AnalyticsSyncResult::parse(text, kGeneration, kOperation, kNow - 183));
    FUZZ_CHECK(!AnalyticsSyncResult::parse(std::string(text) + "\n", kGeneration, kOperation, kNow));
}

// The server's answer to a batch: a delivery only from the batch URL itself, with status 200 and
// an accepting body that fits the answer limit.
void checkAnswer(int status, std::string_view body) {
    const bool accepted = AnalyticsTransport::accepts(status, body);
    if (accepted) {
        FUZZ_CHECK(status == 200 && body.size() <= AnalyticsTransport::kMaximumAnswer);
        FUZZ_CHECK(!AnalyticsTransport::accepts(201, body));
    }

    auto& sim = fuzz::simulatedPlatform();
    ScriptedHttpsClient client(sim.runLoop());
    AnalyticsTransport transport(client);
    const auto configuration = configured();
    const AnalyticsEvent event(AnalyticsName::opened, Uuid::random(), Uuid::random(), AnalyticsEnvironment(), AnalyticsStep::ready,
                               AnalyticsOutcome::none, AnalyticsAction::none, std::nullopt, kNow);
    std::optional<bool> answered;
    client.enqueue(ScriptedHttpsClient::reply(status, std::string(body)));
    auto task = transport.post({event}, configuration, [&](bool delivered) { answered = delivered; });
    // The same answer from elsewhere is no delivery.
    auto elsewhere = ScriptedHttpsClient::reply(status, std::string(body));
    elsewhere.result.response->url = configuration.host + "/batch/elsewhere";
    client.enqueue(elsewhere);
    std::optional<bool> redirected;
    auto second = transport.post({event}, configuration, [&](bool delivered) { redirected = delivered; });
    sim.advance(1);
    FUZZ_CHECK(answered == std::optional<bool>(accepted));
    FUZZ_CHECK(redirected == std::optional<bool>(false));
    FUZZ_CHECK(client.requests().size() == 2 && client.requests().front().url == configuration.host + "/batch/");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz::simulatedPlatform();
    const auto state = fuzz::nextPart(input);
    const auto configuration = fuzz::nextPart(input);
    const auto record = fuzz::nextPart(input);
    const auto answer = input;

    checkState(state);
    checkConfiguration(configuration);
    checkSyncResult(record);
    if (!answer.empty()) checkAnswer(kStatuses[static_cast<unsigned char>(answer[0]) % kStatuses.size()], answer.substr(1));
    return 0;
}
