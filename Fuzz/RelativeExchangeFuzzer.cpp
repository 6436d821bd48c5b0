// The files the Lightroom plug-in writes for the Develop mouse gestures, as a plug-in of another
// version (or damage) may write them: the selected mask, the three records a Shift-click on the
// "Masks" header acts on, and the relative adjustment's reply and preview. What a reader accepts
// is what the file says; a record written from an accepted value reads back as the same value.
#include "FuzzSupport.hpp"

#include "Kestrune/EventMonitor/MaskGroupClickContext.hpp"
#include "Kestrune/EventMonitor/RelativeFeedback.hpp"
#include "Kestrune/EventMonitor/RelativeHint.hpp"
#include "Kestrune/EventMonitor/SelectedMaskContext.hpp"
#include "Platform/Unicode.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

using namespace kestrune;

namespace {

constexpr std::string_view kID = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
constexpr double kNow = 1800000000.0;

bool isDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = Unicode::splitAtLineFeeds(text);

    // The selected mask: four lines, a fresh stamp, a context number, "mask:" and a key, a name.
    if (auto mask = SelectedMaskContext::parse(text, kNow)) {
        FUZZ_CHECK(lines.size() == 4);
        FUZZ_CHECK(mask->contextNumber == lines[1] && mask->maskKey == lines[2] && mask->maskName == lines[3]);
        FUZZ_CHECK(mask->maskKey.rfind("mask:", 0) == 0 && mask->maskKey.size() > 5 && !mask->maskName.empty());
        const std::string record = std::string(lines[0]) + "\n" + mask->contextNumber + "\n" + mask->maskKey + "\n" + mask->maskName;
        auto again = SelectedMaskContext::parse(record, kNow);
        FUZZ_CHECK(again && again->contextNumber == mask->contextNumber && again->maskKey == mask->maskKey &&
                   again->maskName == mask->maskName);
        FUZZ_CHECK(!SelectedMaskContext::parse(text, kNow + 1e6));
    }

    // The "Masks" header's click context: the state, generation and visual selection records,
    // separated by NUL bytes.
    std::string_view rest = text;
    const auto state = fuzz::nextPart(rest);
    const auto generation = fuzz::nextPart(rest);
    const auto selection = fuzz::nextPart(rest);
    if (auto context = MaskGroupClickContext::parse(state, generation, selection, kNow)) {
        FUZZ_CHECK(context->selected >= 2 && context->generation == generation && !context->owner.empty());
        FUZZ_CHECK(context->command() == "tracked:masks:" + context->generation + ":" + std::to_string(context->selected) +
                                             ":" + context->owner);
        FUZZ_CHECK(!MaskGroupClickContext::parse(state, generation, selection, kNow + 60));
    }

    // The relative reply: the id, then the status; "ready" is no answer to a finish.
    for (bool applying : {false, true}) {
        if (auto reply = RelativeReply::parse(text, kID, applying)) {
            FUZZ_CHECK(lines.size() >= 2 && lines[0] == kID && reply->status == lines[1]);
            FUZZ_CHECK(!(applying && reply->status == "ready"));
            FUZZ_CHECK(reply->direction ? lines.size() >= 3 && *reply->direction == lines[2] && !reply->direction->empty()
                                        : lines.size() < 3 || lines[2].empty());
        }
    }
    FUZZ_CHECK(!RelativeReply::parse(text, "another-id", false) || (lines.size() >= 2 && lines[0] == "another-id"));

    // The preview: a finite change for this gesture, taken once.
    RelativeHint hint;
    if (hint.update(text, kID)) {
        FUZZ_CHECK(lines.size() >= 3 && lines[0] == kID);
        FUZZ_CHECK(hint.value && std::isfinite(*hint.value) && (hint.decimals == 0 || hint.decimals == 2));
        FUZZ_CHECK(!hint.update(text, kID));
        // Every accepted change makes a text the counter can split.
        for (const char* locale : {"en_US", "de_DE"}) {
            const std::string change = relativeChangeText(*hint.value, hint.decimals, locale);
            auto parts = RelativeCounterParts::split(change);
            FUZZ_CHECK(parts && isDigits(parts->integer));
        }
    } else {
        FUZZ_CHECK(!hint.value);
    }

    // The counter's parts of any text: a prefix, digits and the fraction with its separator.
    if (auto parts = RelativeCounterParts::split(std::string(text))) {
        FUZZ_CHECK(parts->prefix.rfind("\u0394 ", 0) == 0 && isDigits(parts->integer));
        FUZZ_CHECK(parts->fraction.empty() || parts->fraction[0] == '.' || parts->fraction[0] == ',');
    }
    return 0;
}
