/*
 * Keeps one process-wide title map behind a mutex; readers get a copy, so a later replacement does
 * not change what they already hold.
 */
#include "Kestrune/Commands/AdobeKeyboardTranslations.hpp"

#include <mutex>

namespace kestrune {
namespace {

struct Table {
    std::mutex mutex;
    AdobeKeyboardTranslations::Entries entries;
};

// Built on first use, which C++ makes thread-safe.
Table& table() {
    static Table instance;
    return instance;
}

}  // namespace

AdobeKeyboardTranslations::Entries AdobeKeyboardTranslations::entries() {
    std::lock_guard lock(table().mutex);
    return table().entries;
}

void AdobeKeyboardTranslations::replaceEntries(Entries entries) {
    std::lock_guard lock(table().mutex);
    table().entries = std::move(entries);
}

}  // namespace kestrune
