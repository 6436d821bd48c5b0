#include "Platform/UpdateFramework.hpp"

#include <algorithm>
#include <string_view>

namespace kestrune {
namespace {

std::vector<std::string_view> parts(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        out.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

bool isNumber(std::string_view part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int compareNumbers(std::string_view a, std::string_view b) {
    while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

bool UpdateFrameworkKeys::isUserDefaultsKey(std::string_view key) {
    return std::any_of(kUserDefaults.begin(), kUserDefaults.end(), [&](const char* owned) { return key == owned; });
}

VersionOrder StandardVersionComparator::compare(const std::string& a, const std::string& b) const {
    const auto left = parts(a);
    const auto right = parts(b);
    const std::size_t count = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view x = i < left.size() ? left[i] : std::string_view("0");
        const std::string_view y = i < right.size() ? right[i] : std::string_view("0");
        int order = 0;
        if (isNumber(x) && isNumber(y)) {
            order = compareNumbers(x, y);
        } else if (isNumber(x) != isNumber(y)) {
            // A number is newer than a text part ("1.0" after "1.0b"-like parts of the same place).
            order = isNumber(x) ? 1 : -1;
        } else {
            const int c = x.compare(y);
            order = c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        if (order != 0) return order < 0 ? VersionOrder::ascending : VersionOrder::descending;
    }
    return VersionOrder::same;
}

UpdateError UpdateErrors::make(int code, std::string description) {
    return UpdateError{kDomain, code, std::move(description)};
}

}  // namespace kestrune
