#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// A universally unique identifier. Its text form is the platform's standard one: 36 characters,
// upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by hyphens.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil identifier (all zero).
    Uuid() = default;
    explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A fresh random (version 4) identifier.
    static Uuid random();
    // Reads the standard text form; hexadecimal digits of either case. None for anything else.
    static std::optional<Uuid> parse(std::string_view text);

    std::string string() const;
    const Bytes& bytes() const { return bytes_; }

    auto operator<=>(const Uuid&) const = default;

private:
    Bytes bytes_{};
};

}  // namespace kestrune

// Hashes the identifier's bytes.
template <>
struct std::hash<kestrune::Uuid> {
    std::size_t operator()(const kestrune::Uuid& uuid) const noexcept {
        const auto& bytes = uuid.bytes();
        return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
};
