#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrune {

// The text forms of an enumeration whose cases are numbered from 0 in declaration order.
template <class E, std::size_t N>
struct TelemetryRawValues {
    std::array<std::string_view, N> names;

    std::string_view name(E value) const {
        auto index = static_cast<std::size_t>(value);
        return index < N ? names[index] : std::string_view();
    }
    // Exact, case-sensitive.
    std::optional<E> parse(std::string_view text) const {
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i] == text) return static_cast<E>(i);
        }
        return std::nullopt;
    }
};

}  // namespace kestrune
