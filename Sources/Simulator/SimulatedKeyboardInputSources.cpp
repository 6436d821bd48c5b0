/*
 * Builds five table-driven keyboard layouts and keeps the list of installed sources, the selected
 * one and the last one selected that can type ASCII. Selections change this state under one mutex
 * and post the change notice after the mutex is released. The queries look the remembered
 * identifiers up in the list at each call, so uninstalling or disabling a source shows at once in
 * their answers. Key lookups go to the layout objects themselves, which count them without the
 * mutex.
 */
#include "Simulator/SimulatedKeyboardInputSources.hpp"

#include <algorithm>
#include <utility>

namespace kestrune {
namespace {

using Table = TableKeyLayout::Table;

// Keys that type the same on every layout here: Return, Tab, Space, Delete, Escape, the keypad,
// the navigation keys (which type control characters) and the function keys.
Table commonKeys() {
    Table table{
        {36, "\r"},   {48, "\t"},   {49, " "},    {51, "\x08"}, {53, "\x1b"}, {71, "\x1b"}, {76, "\x03"},
        {65, "."},    {67, "*"},    {69, "+"},    {75, "/"},    {78, "-"},    {81, "="},    {82, "0"},
        {83, "1"},    {84, "2"},    {85, "3"},    {86, "4"},    {87, "5"},    {88, "6"},    {89, "7"},
        {91, "8"},    {92, "9"},    {114, "\x05"}, {115, "\x01"}, {116, "\x0b"}, {117, "\x7f"}, {119, "\x04"},
        {121, "\x0c"}, {123, "\x1c"}, {124, "\x1d"}, {125, "\x1f"}, {126, "\x1e"},
    };
    // The function keys share one control character, so the text alone can't tell them apart; a
    // caller needs the key code for that.
    for (std::uint16_t functionKey : {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79,
                                      80, 90}) {
        table[functionKey] = "\x10";
    }
    return table;
}

Table withCommonKeys(std::initializer_list<std::pair<const std::uint16_t, std::string>> keys) {
    Table table = commonKeys();
    // Assignment lets a layout's own entry replace a common one with the same key code, whereas
    // insert would keep the common one.
    for (const auto& [code, text] : keys) table[code] = text;
    return table;
}

KeyboardInputSource layoutSource(const char* sourceID, const char* name, bool asciiCapable, Table table) {
    return KeyboardInputSource{sourceID, name, asciiCapable, std::make_shared<TableKeyLayout>(std::move(table))};
}

}  // namespace

TableKeyLayout::TableKeyLayout(Table table, std::map<std::uint32_t, Table> byKeyboardType)
    : table_(std::move(table)), byKeyboardType_(std::move(byKeyboardType)) {}

// A table for the given keyboard type is asked first, and a key it lacks falls through to the base
// table. With {10: "§"} as the base and {10: "<"} for type 41, key 10 gives "<" on type 41 and "§"
// on type 40. A key in neither table, or with empty text in the base table, types nothing.
std::optional<std::string> TableKeyLayout::translate(std::uint16_t keyCode, std::uint32_t keyboardType) const {
    // Counted before the lookup, so a key that types nothing counts too. Relaxed order is enough
    // because no other data is published through the counter.
    translations_.fetch_add(1, std::memory_order_relaxed);
    if (auto variant = byKeyboardType_.find(keyboardType); variant != byKeyboardType_.end()) {
        if (auto found = variant->second.find(keyCode); found != variant->second.end()) return found->second;
    }
    auto found = table_.find(keyCode);
    if (found == table_.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

Table SimulatedKeyboardInputSources::usTable() {
    return withCommonKeys({
        {0, "a"},  {1, "s"},  {2, "d"},  {3, "f"},  {4, "h"},  {5, "g"},  {6, "z"},   {7, "x"},  {8, "c"},  {9, "v"},
        {10, "§"}, {11, "b"}, {12, "q"}, {13, "w"}, {14, "e"}, {15, "r"}, {16, "y"},  {17, "t"}, {18, "1"}, {19, "2"},
        {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {24, "="}, {25, "9"}, {26, "7"},  {27, "-"}, {28, "8"}, {29, "0"},
        {30, "]"}, {31, "o"}, {32, "u"}, {33, "["}, {34, "i"}, {35, "p"}, {37, "l"},  {38, "j"}, {39, "'"}, {40, "k"},
        {41, ";"}, {42, "\\"}, {43, ","}, {44, "/"}, {45, "n"}, {46, "m"}, {47, "."}, {50, "`"},
    });
}

// QWERTZ: Y and Z trade places, the umlauts sit where US punctuation is, "´" is a dead key.
Table SimulatedKeyboardInputSources::germanTable() {
    Table table = withCommonKeys({
        {0, "a"},  {1, "s"},  {2, "d"},  {3, "f"},  {4, "h"},  {5, "g"},  {6, "y"},  {7, "x"},  {8, "c"},  {9, "v"},
        {10, "^"}, {11, "b"}, {12, "q"}, {13, "w"}, {14, "e"}, {15, "r"}, {16, "z"}, {17, "t"}, {18, "1"}, {19, "2"},
        {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {24, "´"}, {25, "9"}, {26, "7"}, {27, "ß"}, {28, "8"}, {29, "0"},
        {30, "+"}, {31, "o"}, {32, "u"}, {33, "ü"}, {34, "i"}, {35, "p"}, {37, "l"}, {38, "j"}, {39, "ä"}, {40, "k"},
        {41, "ö"}, {42, "#"}, {43, ","}, {44, "-"}, {45, "n"}, {46, "m"}, {47, "."}, {50, "<"},
    });
    // Set after the common keys are merged in, this replaces the "." they give keypad key 65.
    table[65] = ",";
    return table;
}

// AZERTY: A and Q, Z and W trade places, M sits right of L, the digit row types symbols unshifted;
// the keypad types a decimal comma.
Table SimulatedKeyboardInputSources::frenchTable() {
    Table table = withCommonKeys({
        {0, "q"},  {1, "s"},  {2, "d"},  {3, "f"},  {4, "h"},  {5, "g"},  {6, "w"},  {7, "x"},  {8, "c"},  {9, "v"},
        {10, "@"}, {11, "b"}, {12, "a"}, {13, "z"}, {14, "e"}, {15, "r"}, {16, "y"}, {17, "t"}, {18, "&"}, {19, "é"},
        {20, "\""}, {21, "'"}, {22, "§"}, {23, "("}, {24, "-"}, {25, "ç"}, {26, "è"}, {27, ")"}, {28, "!"}, {29, "à"},
        {30, "$"}, {31, "o"}, {32, "u"}, {33, "^"}, {34, "i"}, {35, "p"}, {37, "l"}, {38, "j"}, {39, "ù"}, {40, "k"},
        {41, "m"}, {42, "`"}, {43, ";"}, {44, "="}, {45, "n"}, {46, ","}, {47, ":"}, {50, "<"},
    });
    table[65] = ",";
    return table;
}

// ЙЦУКЕН: Cyrillic letters on the letter keys, ">" and "]" on the two keys left of the letters,
// a decimal comma on the keypad; not ASCII-capable.
Table SimulatedKeyboardInputSources::russianTable() {
    Table table = withCommonKeys({
        {0, "ф"},  {1, "ы"},  {2, "в"},  {3, "а"},  {4, "р"},  {5, "п"},  {6, "я"},  {7, "ч"},  {8, "с"},  {9, "м"},
        {10, ">"}, {11, "и"}, {12, "й"}, {13, "ц"}, {14, "у"}, {15, "к"}, {16, "н"}, {17, "е"}, {18, "1"}, {19, "2"},
        {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {24, "="}, {25, "9"}, {26, "7"}, {27, "-"}, {28, "8"}, {29, "0"},
        {30, "ъ"}, {31, "щ"}, {32, "г"}, {33, "х"}, {34, "ш"}, {35, "з"}, {37, "д"}, {38, "о"}, {39, "э"}, {40, "л"},
        {41, "ж"}, {42, "ё"}, {43, "б"}, {44, "/"}, {45, "т"}, {46, "ь"}, {47, "ю"}, {50, "]"},
    });
    table[65] = ",";
    return table;
}

// Dvorak: vowels on the home row's left hand, punctuation on the top-left letter keys.
Table SimulatedKeyboardInputSources::dvorakTable() {
    return withCommonKeys({
        {0, "a"},  {1, "o"},  {2, "e"},  {3, "u"},  {4, "d"},  {5, "i"},  {6, ";"},  {7, "q"},  {8, "j"},  {9, "k"},
        {10, "§"}, {11, "x"}, {12, "'"}, {13, ","}, {14, "."}, {15, "p"}, {16, "f"}, {17, "y"}, {18, "1"}, {19, "2"},
        {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {24, "]"}, {25, "9"}, {26, "7"}, {27, "["}, {28, "8"}, {29, "0"},
        {30, "="}, {31, "r"}, {32, "g"}, {33, "/"}, {34, "c"}, {35, "l"}, {37, "n"}, {38, "h"}, {39, "-"}, {40, "t"},
        {41, "s"}, {42, "\\"}, {43, "w"}, {44, "z"}, {45, "b"}, {46, "m"}, {47, "v"}, {50, "`"},
    });
}

// Fills the list before anything can be selected. The entries leave selectCapable at its default
// of true, so the four disabled layouts need only be enabled before selectInputSource accepts
// them.
SimulatedKeyboardInputSources::SimulatedKeyboardInputSources(NotificationCenter& distributedCenter)
    : distributedCenter_(distributedCenter) {
    installed_.push_back({layoutSource(kUS, "U.S.", true, usTable()), true});
    installed_.push_back({layoutSource(kGerman, "German", true, germanTable()), false});
    installed_.push_back({layoutSource(kFrench, "French", true, frenchTable()), false});
    installed_.push_back({layoutSource(kRussian, "Russian", false, russianTable()), false});
    installed_.push_back({layoutSource(kDvorak, "Dvorak", true, dvorakTable()), false});
    selected_ = kUS;
    // Both identifiers start at the same layout, so currentKeyboardSource and
    // currentASCIICapableLayout have an answer before the first selection.
    lastASCIICapable_ = kUS;
}

// The caller must hold mutex_, which is not recursive and so is not taken again here. The pointer
// leads into installed_ and is good only until the lock is released or the list changes. Null
// means that no source has this identifier.
const SimulatedKeyboardInputSources::Installed* SimulatedKeyboardInputSources::findLocked(
    const std::string& sourceID) const {
    for (const auto& entry : installed_) {
        if (entry.source.sourceID == sourceID) return &entry;
    }
    return nullptr;
}

// An unknown ASCII capability counts as capable, but a source without a key layout is refused
// whatever it claims, since there is nothing to translate keys with.
bool SimulatedKeyboardInputSources::typesASCII(const KeyboardInputSource& source) {
    return source.isASCIICapable.value_or(true) && source.keyLayout != nullptr;
}

// The selected identifier outlives its source: after uninstall this gives none, and installing the
// same identifier again brings it back. Whether the source is enabled plays no part here.
std::optional<KeyboardInputSource> SimulatedKeyboardInputSources::currentKeyboardSource() const {
    std::lock_guard lock(mutex_);
    if (!selected_) return std::nullopt;
    const Installed* entry = findLocked(*selected_);
    if (!entry) return std::nullopt;
    return entry->source;
}

// Selecting Russian after U.S. leaves U.S. as the answer here, because Russian is not
// ASCII-capable. Unlike the current source, this one must also still be enabled: disabling U.S.
// then gives none, with no search for another layout.
std::optional<KeyboardInputSource> SimulatedKeyboardInputSources::currentASCIICapableLayout() const {
    std::lock_guard lock(mutex_);
    if (!lastASCIICapable_) return std::nullopt;
    const Installed* entry = findLocked(*lastASCIICapable_);
    if (!entry || !entry->enabled) return std::nullopt;
    return entry->source;
}

// Disabled sources are found as well, so a caller can tell an installed source from a missing one.
std::vector<KeyboardInputSource> SimulatedKeyboardInputSources::sourcesWithID(const std::string& sourceID) const {
    std::lock_guard lock(mutex_);
    std::vector<KeyboardInputSource> found;
    for (const auto& entry : installed_) {
        if (entry.source.sourceID == sourceID) found.push_back(entry.source);
    }
    return found;
}

std::optional<std::uint32_t> SimulatedKeyboardInputSources::keyboardType() const {
    std::lock_guard lock(mutex_);
    return keyboardType_;
}

void SimulatedKeyboardInputSources::install(const KeyboardInputSource& source, bool enabled) {
    std::lock_guard lock(mutex_);
    for (auto& entry : installed_) {
        if (entry.source.sourceID == source.sourceID) {
            // Replaces the whole entry, so a source made not select-capable becomes select-capable
            // again when it is reinstalled.
            entry = {source, enabled};
            return;
        }
    }
    installed_.push_back({source, enabled});
}

// The selected and last ASCII-capable identifiers are left as they are, and no notice is posted;
// the queries simply stop finding the source.
void SimulatedKeyboardInputSources::uninstall(const std::string& sourceID) {
    std::lock_guard lock(mutex_);
    std::erase_if(installed_, [&](const Installed& entry) { return entry.source.sourceID == sourceID; });
}

void SimulatedKeyboardInputSources::setEnabled(const std::string& sourceID, bool enabled) {
    std::lock_guard lock(mutex_);
    for (auto& entry : installed_) {
        if (entry.source.sourceID == sourceID) entry.enabled = enabled;
    }
}

// Stands for a choice made outside the application: it enables the source, ignores selectCapable
// and is not counted in selectionRequests_.
bool SimulatedKeyboardInputSources::select(const std::string& sourceID) {
    {
        std::lock_guard lock(mutex_);
        Installed* chosen = nullptr;
        for (auto& entry : installed_) {
            if (entry.source.sourceID == sourceID) chosen = &entry;
        }
        if (!chosen) return false;
        chosen->enabled = true;
        selected_ = sourceID;
        if (typesASCII(chosen->source)) lastASCIICapable_ = sourceID;
    }
    // Posted outside the block that holds the lock: an observer that asks for the current source
    // during the notice would otherwise wait on a mutex its own thread holds.
    distributedCenter_.post(kSelectedKeyboardInputSourceChangedNotification, nullptr);
    return true;
}

// None means the list could not be had, while an empty vector means that no source qualifies;
// callers should keep the two apart.
std::optional<std::vector<KeyboardInputSource>> SimulatedKeyboardInputSources::enabledSelectCapableSources() const {
    std::lock_guard lock(mutex_);
    if (listFails_) return std::nullopt;
    std::vector<KeyboardInputSource> sources;
    for (const auto& entry : installed_) {
        if (entry.enabled && entry.selectCapable) sources.push_back(entry.source);
    }
    return sources;
}

// Unlike select, this refuses a source that is disabled or not select-capable, leaving the
// selection and the count unchanged and posting nothing. Choosing the source that is already
// selected still counts and posts the notice.
bool SimulatedKeyboardInputSources::selectInputSource(const std::string& sourceID) {
    {
        std::lock_guard lock(mutex_);
        const Installed* entry = findLocked(sourceID);
        if (!entry || !entry->enabled || !entry->selectCapable) return false;
        ++selectionRequests_;
        selected_ = sourceID;
        if (typesASCII(entry->source)) lastASCIICapable_ = sourceID;
    }
    distributedCenter_.post(kSelectedKeyboardInputSourceChangedNotification, nullptr);
    return true;
}

void SimulatedKeyboardInputSources::setSelectCapable(const std::string& sourceID, bool selectCapable) {
    std::lock_guard lock(mutex_);
    for (auto& entry : installed_) {
        if (entry.source.sourceID == sourceID) entry.selectCapable = selectCapable;
    }
}

void SimulatedKeyboardInputSources::setListFails(bool fails) {
    std::lock_guard lock(mutex_);
    listFails_ = fails;
}

int SimulatedKeyboardInputSources::selectionRequests() const {
    std::lock_guard lock(mutex_);
    return selectionRequests_;
}

void SimulatedKeyboardInputSources::setKeyboardType(std::optional<std::uint32_t> type) {
    std::lock_guard lock(mutex_);
    keyboardType_ = type;
}

std::optional<std::string> SimulatedKeyboardInputSources::selectedSourceID() const {
    std::lock_guard lock(mutex_);
    return selected_;
}

// The counts live in the layouts, so uninstalling or replacing a source takes its translations out
// of the sum. Sources without a layout, or with another kind of layout, fail the cast and add
// nothing.
std::size_t SimulatedKeyboardInputSources::translationCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& entry : installed_) {
        if (auto table = dynamic_cast<const TableKeyLayout*>(entry.source.keyLayout.get())) count += table->translations();
    }
    return count;
}

}  // namespace kestrune
