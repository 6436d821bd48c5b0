// The stored keyboard assignments ("keyboard.assignments.v2") as any version of the application,
// an import or damage may have left them: an accepted state survives its own encoding.
#include "FuzzSupport.hpp"

#include "Kestrune/Keyboard/ShortcutStore.hpp"

#include <cstdint>

using kestrune::ShortcutStore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    auto state = ShortcutStore::decode(bytes);
    if (!state) return 0;
    auto encoded = ShortcutStore::encode(*state);
    FUZZ_CHECK(encoded.has_value());
    auto again = ShortcutStore::decode(*encoded);
    FUZZ_CHECK(again.has_value() && *again == *state);
    FUZZ_CHECK(ShortcutStore::encode(*again) == encoded);
    return 0;
}
