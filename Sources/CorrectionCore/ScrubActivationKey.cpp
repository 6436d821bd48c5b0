#include "CorrectionCore/ScrubActivationKey.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace kestrune {
namespace {

constexpr std::array<std::pair<std::uint16_t, std::string_view>, 67> kKeyLabels = {{
    {0, "A"},  {1, "S"},  {2, "D"},  {3, "F"},  {4, "H"},  {5, "G"},  {6, "Z"},  {7, "X"},  {8, "C"},  {9, "V"},
    {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"}, {16, "Y"}, {17, "T"}, {18, "1"}, {19, "2"}, {20, "3"},
    {21, "4"}, {22, "6"}, {23, "5"}, {25, "9"}, {26, "7"}, {28, "8"}, {29, "0"}, {31, "O"}, {32, "U"}, {34, "I"},
    {35, "P"}, {37, "L"}, {38, "J"}, {40, "K"}, {45, "N"}, {46, "M"}, {82, "Num 0"}, {83, "Num 1"}, {84, "Num 2"},
    {85, "Num 3"}, {86, "Num 4"}, {87, "Num 5"}, {88, "Num 6"}, {89, "Num 7"}, {91, "Num 8"}, {92, "Num 9"},
    {10, "§"}, {24, "="}, {27, "-"}, {30, "]"}, {33, "["}, {39, "'"}, {41, ";"}, {42, "\\"}, {43, ","}, {44, "/"},
    {47, "."}, {50, "`"}, {65, "Num ."}, {67, "Num *"}, {69, "Num +"}, {75, "Num /"}, {78, "Num -"}, {81, "Num ="},
    {93, "¥"}, {94, "_"}, {95, "Num ,"},
}};

std::optional<std::string_view> tableLabel(std::uint16_t keyCode) {
    for (const auto& [code, label] : kKeyLabels) {
        if (code == keyCode) return label;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ScrubActivationKey> ScrubActivationKey::make(std::uint16_t keyCode, std::optional<std::string> label) {
    if (!tableLabel(keyCode)) return std::nullopt;
    return ScrubActivationKey{keyCode, std::move(label)};
}

ScrubActivationKey ScrubActivationKey::restored(std::optional<std::int64_t> code, std::optional<std::string> label) {
    if (!code || *code < 0 || *code > 65535) return standard();
    return make(static_cast<std::uint16_t>(*code), std::move(label)).value_or(standard());
}

std::string ScrubActivationKey::label() const {
    if (recordedLabel) return *recordedLabel;
    return std::string(tableLabel(keyCode).value_or(""));
}

}  // namespace kestrune
