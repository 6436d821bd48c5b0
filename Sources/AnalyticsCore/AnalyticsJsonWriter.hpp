#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune {

// Compact JSON written straight into one string, members in the order they are given (the stored
// queue and the batch body are rewritten often; building a document first costs far more). Texts
// are escaped as JSON requires; a text that is not UTF-8 marks the output as unusable.
class AnalyticsJsonWriter {
public:
    explicit AnalyticsJsonWriter(std::string& out) : out_(out) {}

    // False once a text could not be written.
    bool ok() const { return ok_; }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The next member's name (inside an object); its value follows.
    void key(std::string_view name);
    // A value (an array element, or after `key`).
    void text(std::string_view value);
    void integer(std::int64_t value);
    void number(double value);
    void boolean(bool value);

    void field(std::string_view name, std::string_view value) {
        key(name);
        text(value);
    }
    void field(std::string_view name, const char* value) { field(name, std::string_view(value)); }
    void field(std::string_view name, std::int64_t value) {
        key(name);
        integer(value);
    }
    void field(std::string_view name, bool value) {
        key(name);
        boolean(value);
    }

private:
    void open(char bracket);
    void close(char bracket);
    void separate();

    std::string& out_;
    bool first_ = true;      // no value yet in the innermost object or array
    bool afterKey_ = false;  // a member's name was written; its value needs no separator
    bool ok_ = true;
};

}  // namespace kestrune
