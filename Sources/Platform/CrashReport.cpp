/*
 * Turns the text of a crash report into a CrashReport and back. Parsing pulls whole lines from a
 * LineReader, takes the header lines in fixed order, then loops over thread, frame and image lines
 * until "end"; the first mismatch gives none, so no half-filled report gets out. The helpers cut a
 * line into views of the caller's bytes, which are copied only when stored. Writing emits the same
 * lines without checking the fields, so values that parsing refuses, such as a signal number of 0,
 * still produce text.
 */
#include "Platform/CrashReport.hpp"

#include <charconv>

namespace kestrune {
namespace {

// Splits the text into lines ending in "\n"; a last piece without one is kept apart.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    // The next whole line without its "\n", or none at the end or before an unterminated piece.
    std::optional<std::string_view> next() {
        if (position_ >= text_.size()) return std::nullopt;
        auto end = text_.find('\n', position_);
        // The position stays before the unterminated piece, which is what lets atEnd() report it.
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = text_.substr(position_, end - position_);
        position_ = end + 1;
        return line;
    }
    // After "end\nx" was read up to "end", one byte is left, so this is false and parse refuses
    // the text.
    bool atEnd() const { return position_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::optional<std::uint64_t> parseHex(std::string_view text) {
    if (text.empty() || text.size() > 16) return std::nullopt;
    // from_chars would also take upper-case digits, so the characters are checked first.
    for (char c : text) {
        if (!isLowerHex(c)) return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "key value": the value after the one space (possibly empty); none when the key differs.
std::optional<std::string_view> valueOf(std::string_view line, std::string_view key) {
    // The length test comes first because it makes line[key.size()] a valid index. "build-version
    // " gives an empty value, "build-version" gives none.
    if (line.size() < key.size() + 1 || line.substr(0, key.size()) != key || line[key.size()] != ' ') {
        return std::nullopt;
    }
    return line.substr(key.size() + 1);
}

// The next space-separated word of `rest`, removed from it.
std::optional<std::string_view> word(std::string_view& rest) {
    // A word needs a space after it, so the last piece always stays in `rest`: "10 20 - /a b"
    // yields "10", "20" and "-" and leaves "/a b", which lets a path hold spaces. A leading space,
    // and so a doubled one, gives none.
    auto space = rest.find(' ');
    if (space == std::string_view::npos || space == 0) return std::nullopt;
    std::string_view taken = rest.substr(0, space);
    rest.remove_prefix(space + 1);
    return taken;
}

bool isSignalName(std::string_view name) {
    if (name.size() < 4 || name.size() > 16 || name.substr(0, 3) != "SIG") return false;
    for (char c : name.substr(3)) {
        if (!(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

}  // namespace

std::string CrashReport::hex(std::uint64_t value) {
    // 64 bits need at most 16 digits. to_chars writes no terminating zero, so the string is built
    // up to `end`: 255 gives "ff" and 0 gives "0".
    char buffer[17];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    (void)error;
    return std::string(buffer, end);
}

const CrashReport::Image* CrashReport::imageContaining(std::uint64_t address) const {
    for (const auto& image : images) {
        // The end is exclusive, so of two adjoining images only the upper one holds the shared
        // boundary. If ranges overlap, the first in the list wins.
        if (address >= image.base && address < image.end) return &image;
    }
    return nullptr;
}

std::optional<CrashReport> CrashReport::parse(std::string_view bytes) {
    LineReader lines(bytes);
    CrashReport report;

    auto line = lines.next();
    if (!line || *line != kMagic) return std::nullopt;
    line = lines.next();
    if (!line || *line != "format 1") return std::nullopt;

    line = lines.next();
    auto signal = line ? valueOf(*line, "signal") : std::nullopt;
    if (!signal) return std::nullopt;
    {
        std::string_view rest = *signal;
        std::optional<std::string_view> number;
        // The name is optional: word() would refuse "11" for want of a space, so a lone number is
        // taken whole.
        if (rest.find(' ') == std::string_view::npos) {
            number = rest;
            rest = {};
        } else {
            number = word(rest);
        }
        if (!number || number->empty() || number->size() > 3) return std::nullopt;
        int value = 0;
        auto [end, error] = std::from_chars(number->data(), number->data() + number->size(), value);
        // from_chars accepts a minus sign and stops at the first odd character, so "-1" is refused
        // by its value and "1x" by the unread rest.
        if (error != std::errc() || end != number->data() + number->size() || value <= 0) return std::nullopt;
        if (!rest.empty() && !isSignalName(rest)) return std::nullopt;
        report.signalNumber = value;
        report.signalName = std::string(rest);
    }

    struct Field {
        const char* key;
        std::string* value;
    };
    for (const Field& field : {Field{"marketing-version", &report.marketingVersion},
                               Field{"build-version", &report.buildVersion},
                               Field{"executable", &report.executablePath}}) {
        line = lines.next();
        auto value = line ? valueOf(*line, field.key) : std::nullopt;
        if (!value) return std::nullopt;
        *field.value = std::string(*value);
    }

    std::size_t frames = 0;
    for (line = lines.next(); line; line = lines.next()) {
        if (*line == "end") break;
        if (*line == "thread crashed" || *line == "thread") {
            // The first image closes the thread part: from then on a non-empty image list refuses
            // thread and frame lines.
            if (!report.images.empty() || report.threads.size() >= kMaximumThreads) return std::nullopt;
            report.threads.push_back(Thread{*line == "thread crashed", {}});
        } else if (auto frame = valueOf(*line, "frame")) {
            auto address = parseHex(*frame);
            // The frame count runs over the whole report, not per thread. The check for a thread
            // must precede the back() call below.
            if (!address || report.threads.empty() || !report.images.empty() || ++frames > kMaximumFrames) {
                return std::nullopt;
            }
            report.threads.back().frames.push_back(*address);
        } else if (auto image = valueOf(*line, "image")) {
            std::string_view rest = *image;
            auto base = word(rest);
            auto end = word(rest);
            auto uuid = word(rest);
            if (!base || !end || !uuid || report.images.size() >= kMaximumImages) return std::nullopt;
            Image parsed;
            auto baseValue = parseHex(*base);
            auto endValue = parseHex(*end);
            if (!baseValue || !endValue || *endValue <= *baseValue) return std::nullopt;
            parsed.base = *baseValue;
            parsed.end = *endValue;
            if (*uuid != "-") {
                // Two digits make a byte, so 32 digits are the 16 bytes of an id; shorter ids pass
                // if their digit count is even. A "-" leaves the id unset.
                if (uuid->size() % 2 != 0 || uuid->size() > 32) return std::nullopt;
                for (char c : *uuid) {
                    if (!isLowerHex(c)) return std::nullopt;
                }
                parsed.uuid = std::string(*uuid);
            }
            parsed.path = std::string(rest);
            report.images.push_back(std::move(parsed));
        } else {
            return std::nullopt;
        }
    }
    // No line here means the text ran out before "end"; unread bytes mean something follows it.
    if (!line || !lines.atEnd()) return std::nullopt;
    return report;
}

std::string CrashReport::text() const {
    std::string out = std::string(kMagic) + "\nformat 1\n";
    // Without a name the space is left out as well, giving "signal 11".
    out += "signal " + std::to_string(signalNumber) + (signalName.empty() ? "" : " " + signalName) + "\n";
    out += "marketing-version " + marketingVersion + "\n";
    out += "build-version " + buildVersion + "\n";
    out += "executable " + executablePath + "\n";
    for (const auto& thread : threads) {
        out += thread.crashed ? "thread crashed\n" : "thread\n";
        for (auto frame : thread.frames) out += "frame " + hex(frame) + "\n";
    }
    for (const auto& image : images) {
        out += "image " + hex(image.base) + " " + hex(image.end) + " " + image.uuid.value_or("-") + " " + image.path + "\n";
    }
    out += "end\n";
    return out;
}

}  // namespace kestrune
