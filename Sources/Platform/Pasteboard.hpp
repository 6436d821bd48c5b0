#pragma once

#include <optional>
#include <string>

namespace kestrune {

// The session's general pasteboard, as far as plain text goes. Main thread.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Empties it (a new owner takes over).
    virtual void clearContents() = 0;
    // Puts `text` on it as plain text; false when the pasteboard refuses.
    virtual bool setString(const std::string& text) = 0;
    // The plain text on it, if any.
    virtual std::optional<std::string> string() const = 0;
    // Grows with every change of the contents.
    virtual int changeCount() const = 0;
};

}  // namespace kestrune
