// What the error-report endpoint answers to a posted event, and the bundle's endpoint
// configuration. The input's first byte picks the answer's status, the rest is its body. An event
// counts as delivered only on a success status whose body names exactly that event; anything
// the server says ends in delivered, retry or rejected without an exception escaping.
#include "FuzzSupport.hpp"

#include "Kestrune/Telemetry/TelemetryConfiguration.hpp"
#include "Kestrune/Telemetry/TelemetryService.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using namespace kestrune;

namespace {

constexpr std::string_view kUrl = "https://reports.example/v1/events";
constexpr std::array<int, 8> kStatuses{200, 201, 202, 400, 413, 429, 500, 302};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Uuid id = *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");

    HttpsResponse response;
    response.status = kStatuses[data[0] % kStatuses.size()];
    response.url = std::string(kUrl);
    response.body = std::string(body);
    const auto delivery = TelemetryService::delivery(HttpsResult::answered(response), std::string(kUrl), id);

    auto ack = TelemetryAck::decode(body);
    const bool namesEvent = ack && Uuid::parse(ack->id) == id;
    const bool fits = body.size() <= TelemetryService::kAnswerLimit;
    const bool success = response.status == 200 || response.status == 201;
    FUZZ_CHECK((delivery == TelemetryService::Delivery::delivered) == (success && fits && namesEvent));
    if (delivery == TelemetryService::Delivery::rejected) FUZZ_CHECK(response.status == 400 || response.status == 413);
    // The same answer from another address, or cut short, is never a delivery.
    response.url += "/elsewhere";
    FUZZ_CHECK(TelemetryService::delivery(HttpsResult::answered(response), std::string(kUrl), id) !=
               TelemetryService::Delivery::delivered);
    response.url = std::string(kUrl);
    response.bodyExceeded = true;
    FUZZ_CHECK(TelemetryService::delivery(HttpsResult::answered(response), std::string(kUrl), id) ==
               TelemetryService::Delivery::retry);

    // The configuration confirms only the endpoint built in, from a small file.
    if (auto endpoint = TelemetryConfiguration::confirmedEndpoint(body, kUrl)) {
        FUZZ_CHECK(*endpoint == kUrl && body.size() <= 1024);
        auto configuration = TelemetryConfiguration::decode(body);
        FUZZ_CHECK(configuration && configuration->schema == 1);
    }
    return 0;
}
