// A stored key (RecordedShortcut JSON) as older settings or imported files hold it: an accepted
// key survives its own encoding, and what is refused is refused without an exception escaping.
#include "FuzzSupport.hpp"

#include "Kestrune/Foundation/RecordedShortcut.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>

using kestrune::RecordedShortcut;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    auto shortcut = RecordedShortcut::fromJson(json);
    if (!shortcut) return 0;
    FUZZ_CHECK(shortcut->keyName == json.at("keyName").get<std::string>());
    const auto encoded = shortcut->toJson();
    FUZZ_CHECK(RecordedShortcut::fromJson(encoded) == shortcut);
    FUZZ_CHECK(RecordedShortcut::fromJson(nlohmann::json::parse(encoded.dump())) == shortcut);
    const auto plain = shortcut->withModifierKeysOnly();
    FUZZ_CHECK((plain.modifiers & ~RecordedShortcut::kModifierKeyMask) == 0);
    FUZZ_CHECK(plain.keyCode == shortcut->keyCode && plain.keyName == shortcut->keyName);
    (void)shortcut->label();
    return 0;
}
