#include "Kestrune/Foundation/MenuTitleForm.hpp"

#include "Platform/Unicode.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <functional>
#include <shared_mutex>
#include <unordered_map>

namespace kestrune {
namespace {

constexpr std::array<std::string_view, 6> kUndoRedoPrefixes = {
    "Undo ", "Redo ", "Отменить ", "Повторить ", "Rückgängig ", "Wiederholen ",
};

// A memo of comparison forms. Values depend only on their key, so the memo is dropped
// whole when it grows large instead of being trimmed entry by entry.
class ComparisonFormCache {
public:
    bool find(std::string_view key, std::string& value) const {
        std::shared_lock lock(mutex_);
        auto found = entries_.find(key);
        if (found == entries_.end()) return false;
        value = found->second;
        return true;
    }
    void store(std::string_view key, const std::string& value) {
        std::unique_lock lock(mutex_);
        if (entries_.size() >= kLimit) entries_.clear();
        entries_.emplace(std::string(key), value);
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    static constexpr std::size_t kLimit = 16384;
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> entries_;
};

ComparisonFormCache& cache() {
    static ComparisonFormCache instance;
    return instance;
}

}  // namespace

std::string MenuTitleForm::id(std::string_view title) {
    const std::string dotted = Unicode::withThreeDots(std::string(title));
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(dotted.data(), static_cast<int32_t>(dotted.size())));

    icu::UnicodeString joined;
    bool pendingSpace = false;
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
            pendingSpace = !joined.isEmpty();
            continue;
        }
        if (pendingSpace) joined.append(static_cast<UChar>(0x20));
        pendingSpace = false;
        joined.append(c);
    }
    std::string result;
    joined.toUTF8String(result);
    for (auto prefix : kUndoRedoPrefixes) {
        if (result.compare(0, prefix.size(), prefix) == 0) return std::string(prefix.substr(0, prefix.size() - 1));
    }
    return result;
}

std::string MenuTitleForm::comparison(std::string_view title) {
    std::string cached;
    if (cache().find(title, cached)) return cached;

    std::string id = MenuTitleForm::id(title);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(id);
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(text, status) : text;
    if (U_FAILURE(status)) decomposed = text;

    icu::UnicodeString folded;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        // Diacritic-insensitive: combining marks that decorate a base letter go.
        if (u_charType(c) == U_NON_SPACING_MARK) continue;
        UChar32 lower = u_tolower(c);
        bool alphanumeric = (U_GET_GC_MASK(lower) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
        if (alphanumeric) folded.append(lower);
    }
    std::string result;
    folded.toUTF8String(result);
    cache().store(title, result);
    return result;
}

}  // namespace kestrune
