#pragma once

#include "Platform/KeyboardInputSources.hpp"
#include "Platform/NotificationCenter.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace kestrune {

// A keyboard layout given as a table: macOS virtual key code to the text the key types with no
// modifiers, with optional tables that replace entries for particular keyboard types.
class TableKeyLayout final : public KeyLayout {
public:
    using Table = std::map<std::uint16_t, std::string>;
    explicit TableKeyLayout(Table table, std::map<std::uint32_t, Table> byKeyboardType = {});
    std::optional<std::string> translate(std::uint16_t keyCode, std::uint32_t keyboardType) const override;
    const Table& table() const { return table_; }
    // How many translations this layout has answered.
    std::size_t translations() const { return translations_.load(); }

private:
    Table table_;
    mutable std::atomic<std::size_t> translations_{0};
    std::map<std::uint32_t, Table> byKeyboardType_;
};

// The session's keyboard input sources. Five layouts are installed: U.S. (enabled and selected),
// German, French, Russian and Dvorak (installed, not enabled). Selecting a source enables it and
// posts the selection notice on the distributed centre.
class SimulatedKeyboardInputSources final : public KeyboardInputSources {
public:
    static constexpr const char* kUS = "com.apple.keylayout.US";
    static constexpr const char* kGerman = "com.apple.keylayout.German";
    static constexpr const char* kFrench = "com.apple.keylayout.French";
    static constexpr const char* kRussian = "com.apple.keylayout.Russian";
    static constexpr const char* kDvorak = "com.apple.keylayout.Dvorak";
    static constexpr std::uint32_t kANSIKeyboardType = 40;

    explicit SimulatedKeyboardInputSources(NotificationCenter& distributedCenter);

    std::optional<KeyboardInputSource> currentKeyboardSource() const override;
    std::optional<KeyboardInputSource> currentASCIICapableLayout() const override;
    std::vector<KeyboardInputSource> sourcesWithID(const std::string& sourceID) const override;
    std::optional<std::uint32_t> keyboardType() const override;
    std::optional<std::vector<KeyboardInputSource>> enabledSelectCapableSources() const override;
    bool selectInputSource(const std::string& sourceID) override;

    // Simulation controls.
    // Adds a source, or replaces the installed one with the same identifier.
    void install(const KeyboardInputSource& source, bool enabled = true);
    void uninstall(const std::string& sourceID);
    void setEnabled(const std::string& sourceID, bool enabled);
    // Selects an installed source (enabling it) and posts the selection notice; false when no such source.
    bool select(const std::string& sourceID);
    // A source that is not select-capable is never listed or selected by `selectInputSource`.
    void setSelectCapable(const std::string& sourceID, bool selectCapable);
    // While set, the system gives no list of enabled, select-capable sources.
    void setListFails(bool fails);
    // How many selections `selectInputSource` made.
    int selectionRequests() const;
    // Sets the keyboard type; none makes the event source unavailable.
    void setKeyboardType(std::optional<std::uint32_t> type);
    std::optional<std::string> selectedSourceID() const;
    // How many key translations the installed table layouts have answered.
    std::size_t translationCount() const;

    // The tables of the standard layouts.
    static TableKeyLayout::Table usTable();
    static TableKeyLayout::Table germanTable();
    static TableKeyLayout::Table frenchTable();
    static TableKeyLayout::Table russianTable();
    static TableKeyLayout::Table dvorakTable();

private:
    struct Installed {
        KeyboardInputSource source;
        bool enabled = false;
        bool selectCapable = true;
    };
    const Installed* findLocked(const std::string& sourceID) const;
    static bool typesASCII(const KeyboardInputSource& source);

    NotificationCenter& distributedCenter_;
    mutable std::mutex mutex_;
    std::vector<Installed> installed_;
    std::optional<std::string> selected_;
    std::optional<std::string> lastASCIICapable_;
    std::optional<std::uint32_t> keyboardType_ = kANSIKeyboardType;
    bool listFails_ = false;
    int selectionRequests_ = 0;
};

}  // namespace kestrune
