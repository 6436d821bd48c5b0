#include "Kestrune/Support/ReportAttachment.hpp"

#include <cmath>
#include <cstdio>

namespace kestrune {
namespace {

// `value` with at most `decimals` digits after the point, without trailing zeros.
std::string decimal(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace

std::string ReportAttachment::sizeText() const { return sizeText(data.size()); }

std::string ReportAttachment::sizeText(std::uint64_t bytes) {
    // Decimal units, as file sizes are shown: whole kilobytes, one decimal for megabytes, two
    // beyond.
    if (bytes == 0) return "Zero KB";
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    const double value = static_cast<double>(bytes);
    if (std::round(value / 1e3) < 1000) return decimal(std::round(value / 1e3), 0) + " KB";
    if (std::round(value / 1e5) / 10 < 1000) return decimal(std::round(value / 1e5) / 10, 1) + " MB";
    return decimal(value / 1e9, 2) + " GB";
}

}  // namespace kestrune
