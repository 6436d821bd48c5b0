// The records the Lightroom plug-in writes into the exchange folder, as a plug-in of another
// version (or damage) may write them: what a reader accepts is what the record says, and a
// record written from an accepted value reads back as the same value.
#include "FuzzSupport.hpp"

#include "Kestrune/Observation/KeyboardHostContext.hpp"
#include "Kestrune/Observation/LightroomDevelopModule.hpp"
#include "Platform/Unicode.hpp"

#include <cstdint>
#include <string_view>

using namespace kestrune;

namespace {

constexpr std::string_view kGeneration = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
constexpr double kNow = 1800000000.0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Lines: split at every "\n", nothing lost.
    auto lines = Unicode::splitAtLineFeeds(text);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += std::string(lines[i]) + (i + 1 < lines.size() ? "\n" : "");
    FUZZ_CHECK(joined == text);

    for (double maxAge : {0.0, 2.0, 1e9}) {
        if (auto context = KeyboardHostContext::parse(text, kGeneration, kNow, maxAge)) {
            FUZZ_CHECK(lines.size() == 5 && lines[1] == kGeneration);
            FUZZ_CHECK(context->module == lines[3] && context->tool == lines[4]);
            FUZZ_CHECK(KeyboardContextAgeStats::age(text, kNow).has_value());
            const std::string record = "keyboard-context-v1\n" + std::string(kGeneration) + "\n" + std::string(lines[2]) +
                                       "\n" + context->module + "\n" + context->tool;
            FUZZ_CHECK(KeyboardHostContext::parse(record, kGeneration, kNow, maxAge) == context);
        }
    }
    if (auto age = KeyboardContextAgeStats::age(text, kNow)) FUZZ_CHECK(*age >= 0);

    if (auto snapshot = DevelopModuleSnapshot::parse(text, kGeneration, kNow)) {
        FUZZ_CHECK(lines.size() == 4 && lines[3] == snapshot->module);
        const std::string record = "develop-module-v1\n" + std::string(kGeneration) + "\n" + std::string(lines[2]) + "\n" +
                                   snapshot->module;
        FUZZ_CHECK(DevelopModuleSnapshot::parse(record, kGeneration, kNow) == snapshot);
        FUZZ_CHECK(!DevelopModuleSnapshot::parse(text, "00000000-0000-0000-0000-000000000000", kNow));
    }
    return 0;
}
