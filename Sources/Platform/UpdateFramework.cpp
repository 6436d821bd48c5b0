#include "Platform/UpdateFramework.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace kestrune {
namespace {

enum class RunKind { number, separator, text };

struct Run {
    RunKind kind;
    std::string_view text;
};

RunKind kindOf(unsigned char c) {
    if (c >= '0' && c <= '9') return RunKind::number;
    if (c < 0x80 && (std::ispunct(c) || std::isspace(c))) return RunKind::separator;
    return RunKind::text;
}

std::vector<Run> runs(std::string_view version) {
    std::vector<Run> out;
    std::size_t start = 0;
    while (start < version.size()) {
        const RunKind kind = kindOf(static_cast<unsigned char>(version[start]));
        std::size_t end = start + 1;
        while (end < version.size() && kindOf(static_cast<unsigned char>(version[end])) == kind) ++end;
        out.push_back({kind, version.substr(start, end - start)});
        start = end;
    }
    return out;
}

bool isZero(std::string_view number) {
    return std::all_of(number.begin(), number.end(), [](char c) { return c == '0'; });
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
    const auto left = runs(a);
    const auto right = runs(b);
    const auto older = [](bool aIsOlder) { return aIsOlder ? VersionOrder::ascending : VersionOrder::descending; };
    const std::size_t shared = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < shared; ++i) {
        const Run& x = left[i];
        const Run& y = right[i];
        if (x.kind != y.kind) {
            if (x.kind == RunKind::text || y.kind == RunKind::text) return older(x.kind == RunKind::text);
            return older(x.kind == RunKind::separator);
        }
        int order = 0;
        if (x.kind == RunKind::number) {
            order = compareNumbers(x.text, y.text);
        } else if (x.kind == RunKind::text) {
            const int c = x.text.compare(y.text);
            order = c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        if (order != 0) return older(order < 0);
    }
    // One version goes on: its first text or non-zero number decides.
    const bool leftLonger = left.size() > right.size();
    const auto& longer = leftLonger ? left : right;
    for (std::size_t i = shared; i < longer.size(); ++i) {
        const Run& run = longer[i];
        if (run.kind == RunKind::separator || (run.kind == RunKind::number && isZero(run.text))) continue;
        const bool longerIsOlder = run.kind == RunKind::text;
        return older(leftLonger == longerIsOlder);
    }
    return VersionOrder::same;
}

UpdateError UpdateErrors::make(int code, std::string description) {
    return UpdateError{kDomain, code, std::move(description)};
}

}  // namespace kestrune
