#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The Unicode key-layout data of a keyboard layout: what each key types.
class KeyLayout {
public:
    virtual ~KeyLayout() = default;
    // The text (UTF-8, at most four UTF-16 units) that the key shows with no modifiers held, for
    // the given keyboard type; none when the translation fails or gives nothing.
    virtual std::optional<std::string> translate(std::uint16_t keyCode, std::uint32_t keyboardType) const = 0;
};

// One keyboard input source as the text input services describe it. Each property may be missing.
struct KeyboardInputSource {
    std::optional<std::string> sourceID;
    std::optional<std::string> localizedName;
    std::optional<bool> isASCIICapable;
    // Null when the source has no key-layout data (an input method, for example).
    std::shared_ptr<const KeyLayout> keyLayout;
};

// Posted on the distributed notification centre, with no object, when the selected keyboard input
// source changes.
inline constexpr const char* kSelectedKeyboardInputSourceChangedNotification =
    "com.apple.Carbon.TISNotifySelectedKeyboardInputSourceChanged";

// The keyboard input sources of the session. Every call is safe from any thread.
class KeyboardInputSources {
public:
    virtual ~KeyboardInputSources() = default;

    // The keyboard input source in use, which need not be ASCII-capable.
    virtual std::optional<KeyboardInputSource> currentKeyboardSource() const = 0;
    // The ASCII-capable keyboard layout in use: the selected one, or the last one selected while a
    // source that types no ASCII is in use.
    virtual std::optional<KeyboardInputSource> currentASCIICapableLayout() const = 0;
    // Every source with this identifier, installed ones that are not enabled included.
    virtual std::vector<KeyboardInputSource> sourcesWithID(const std::string& sourceID) const = 0;
    // The keyboard type of the HID system state's event source; none when no event source can be made.
    virtual std::optional<std::uint32_t> keyboardType() const = 0;
    // The sources that are both enabled and select-capable, in the system's order; none when the
    // system gives no list.
    virtual std::optional<std::vector<KeyboardInputSource>> enabledSelectCapableSources() const = 0;
    // Selects the enabled, select-capable source with this identifier; false when there is none or
    // the selection fails. A selection posts kSelectedKeyboardInputSourceChangedNotification.
    virtual bool selectInputSource(const std::string& sourceID) = 0;
};

}  // namespace kestrune
