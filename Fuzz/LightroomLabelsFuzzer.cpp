// Lightroom's TranslatedStrings.txt as a damaged or unusual bundle may hold it: every entry read
// survives being written back in the file's own form, and the label comparisons built on the
// table hold for its own texts.
#include "FuzzSupport.hpp"

#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Platform/Unicode.hpp"

#include <cstdint>
#include <string_view>

using kestrune::LightroomLabels;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The application reads only files of valid UTF-8; anything else is read as empty.
    if (!kestrune::Unicode::isValidUtf8(text)) return 0;
    const auto translations = LightroomLabels::parse(text);

    // Written back as "$$$/key=value" lines, the entries read as they were.
    std::string written;
    for (const auto& [key, value] : translations) {
        std::string escaped;
        for (char c : value) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
        written += "\"$$$/" + key + "=" + escaped + "\"\n";
    }
    FUZZ_CHECK(LightroomLabels::parse(written) == translations);

    const LightroomLabels labels(translations, "de");
    for (const auto& [key, value] : translations) {
        const std::string normal = LightroomLabels::normalize(value);
        FUZZ_CHECK(kestrune::Unicode::isValidUtf8(normal));
        FUZZ_CHECK(LightroomLabels::normalize(normal) == normal);
        FUZZ_CHECK(normal.empty() || (normal.front() != ' ' && normal.back() != ' '));
        FUZZ_CHECK(labels.resourceMatches(value, key, "unused"));
    }
    for (const auto& [english, label] : labels.nativeLabels()) FUZZ_CHECK(label.find('&') == std::string::npos);
    return 0;
}
