/*
 * Compares, converts and parses property-list values, and can measure a list before it is built.
 * Parsing picks the binary or the XML reader by the leading bytes; the form with limits first
 * scans the raw bytes and goes on to the reader only if nesting and the number of values stay
 * within bounds. The binary scan follows object references, the XML scan counts tags, and neither
 * creates a value.
 */
#include "Platform/PlistValue.hpp"

#include "Platform/PlistCodec.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestrune {
namespace {

// Reals compare as values that survive a round trip through either form.
bool sameReal(double a, double b) {
    // NaN equals NaN here, and 0.0 differs from -0.0, both unlike the built-in comparison.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

bool PlistValue::Date::operator==(const Date& other) const { return sameReal(seconds_, other.seconds_); }

PlistValue::PlistValue(UnsignedInteger value) {
    // A number that fits a signed integer is stored as one, so the unsigned form holds only values
    // from 2^63 up and equal numbers do not differ by kind.
    if (value.value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        storage_ = static_cast<std::int64_t>(value.value);
    } else {
        storage_ = value;
    }
}

bool PlistValue::operator==(const PlistValue& other) const {
    // The kinds must agree first: an integer 1 and a real 1.0 are different values. This also
    // guarantees that the other side has a real to dereference below.
    if (storage_.index() != other.storage_.index()) return false;
    if (auto r = realValue()) return sameReal(*r, *other.realValue());
    return storage_ == other.storage_;
}

std::optional<double> PlistValue::numberValue() const {
    if (auto i = integerValue()) return static_cast<double>(*i);
    if (auto u = unsignedIntegerValue()) return static_cast<double>(u->value);
    if (auto r = realValue()) return *r;
    return std::nullopt;
}

std::optional<PlistValue> PlistValue::parse(const std::string& bytes) {
    std::string refusal;
    return parse(std::string_view(bytes), refusal);
}

std::optional<PlistValue> PlistValue::parse(std::string_view bytes, std::string& refusal) {
    if (bytes.empty()) {
        refusal = "empty";
        return std::nullopt;
    }
    if (BinaryPlist::looksLike(bytes)) return BinaryPlist::read(bytes, refusal);
    return XmlPlist::read(bytes, refusal);
}

std::optional<std::string> PlistValue::encodeBinary() const {
    std::string refusal;
    return BinaryPlist::write(*this, refusal);
}

std::optional<std::string> PlistValue::encodeXml() const {
    std::string refusal;
    return XmlPlist::write(*this, refusal);
}

std::string PlistValue::toXml() const { return encodeXml().value_or(std::string()); }

std::string PlistValue::toBinary() const { return encodeBinary().value_or(std::string()); }

}  // namespace kestrune

namespace kestrune {
namespace {

// The structure of a binary list: its trailer, offset table and object references, walked
// without building anything. Every use of a shared object is counted where it is used.
class BinaryStructure {
public:
    BinaryStructure(const std::string& bytes, const PlistValue::Limits& limits) : bytes_(bytes), limits_(limits) {}

    bool check() {
        if (bytes_.size() < 8 + 32) return false;
        const std::size_t trailer = bytes_.size() - 32;
        offsetSize_ = static_cast<unsigned char>(bytes_[trailer + 6]);
        refSize_ = static_cast<unsigned char>(bytes_[trailer + 7]);
        count_ = readUnsigned(trailer + 8, 8);
        std::uint64_t top = readUnsigned(trailer + 16, 8);
        tableOffset_ = readUnsigned(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
        // The count is bounded by the file's size before it is multiplied or used to size the
        // state table; with at most 8 bytes an offset, the product below cannot overflow.
        if (count_ == 0 || top >= count_ || count_ > trailer) return false;
        if (tableOffset_ < 8 || tableOffset_ > trailer || count_ * offsetSize_ > trailer - tableOffset_) return false;
        state_.assign(static_cast<std::size_t>(count_), State{});
        return walk(top);
    }

private:
    struct State {
        enum class Mark : unsigned char { unseen, open, done } mark = Mark::unseen;
        std::size_t values = 0;
        int depth = 0;  // container levels at and below this object
    };
    // One object being walked. Frames live in a vector, so deep nesting in the input does not
    // deepen the call stack.
    struct Frame {
        std::uint64_t object;
        std::vector<std::uint64_t> children;
        std::size_t next = 0;
        std::size_t values = 1;
        int depth = 0;
    };

    // Reads a big-endian number: bytes 01 02 give 258. The caller must have checked that the range
    // lies inside the bytes.
    std::uint64_t readUnsigned(std::uint64_t at, unsigned size) const {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes_[at + i]);
        return value;
    }

    // The references of a container object; false for a malformed one. Scalars have none.
    bool children(std::uint64_t object, std::vector<std::uint64_t>& out, bool& container) const {
        out.clear();
        container = false;
        std::uint64_t offset = readUnsigned(tableOffset_ + object * offsetSize_, offsetSize_);
        const std::size_t end = bytes_.size() - 32;
        if (offset < 8 || offset >= end) return false;
        unsigned char marker = static_cast<unsigned char>(bytes_[offset]);
        unsigned type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) return true;
        container = true;
        std::uint64_t length = marker & 0x0F;
        std::uint64_t cursor = offset + 1;
        // A low nibble of 0x0F means the length follows as an integer object: after AF, the bytes
        // 11 01 00 give size 2 and length 256, and the cursor moves on by 3.
        if (length == 0x0F) {
            if (cursor >= end) return false;
            unsigned char intMarker = static_cast<unsigned char>(bytes_[cursor]);
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return false;
            unsigned size = 1u << (intMarker & 0x0F);
            if (cursor + 1 + size > end) return false;
            length = readUnsigned(cursor + 1, size);
            cursor += 1 + size;
        }
        std::uint64_t refs = type == 0xD ? length * 2 : length;
        // The length is tested as well as refs, because doubling a huge length could wrap to a
        // small number. Dividing the remaining bytes avoids an overflow in the product.
        if (length > end || refs > (end - cursor) / refSize_) return false;
        out.reserve(static_cast<std::size_t>(refs));
        for (std::uint64_t i = 0; i < refs; ++i) {
            std::uint64_t ref = readUnsigned(cursor + i * refSize_, refSize_);
            if (ref >= count_) return false;
            out.push_back(ref);
        }
        return true;
    }

    bool walk(std::uint64_t top) {
        std::vector<Frame> stack;
        auto open = [&](std::uint64_t object) {
            Frame frame{object, {}, 0, 1, 0};
            bool container = false;
            if (!children(object, frame.children, container)) return false;
            frame.depth = container ? 1 : 0;
            // Everything on the stack at this point is a container, as a leaf is popped before
            // another object opens, so the stack's size is the current nesting. With a limit of 2,
            // a third nested container is refused.
            if (container && static_cast<int>(stack.size()) + 1 > limits_.maxDepth) return false;
            state_[object].mark = State::Mark::open;
            stack.push_back(std::move(frame));
            return true;
        };
        if (!open(top)) return false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.children.size()) {
                State& done = state_[frame.object];
                done.mark = State::Mark::done;
                done.values = frame.values;
                done.depth = frame.depth;
                std::size_t values = frame.values;
                int depth = frame.depth;
                stack.pop_back();
                if (stack.empty()) return true;
                Frame& parent = stack.back();
                parent.values += values;
                parent.depth = std::max(parent.depth, depth + 1);
                if (parent.values > limits_.maxValues) return false;
                continue;
            }
            std::uint64_t child = frame.children[frame.next++];
            State& seen = state_[child];
            if (seen.mark == State::Mark::open) return false;  // a cycle
            // A shared object counts again at each use. An array that names one leaf twice has 3
            // values, and an array naming that array twice has 7, so repeated sharing reaches the
            // limit without repeated walking.
            if (seen.mark == State::Mark::done) {
                frame.values += seen.values;
                frame.depth = std::max(frame.depth, seen.depth + 1);
                // A shared object may sit deeper here than where it was measured: with a limit of
                // 3, an object of 2 levels fits under one container but not under two.
                if (frame.values > limits_.maxValues ||
                    static_cast<int>(stack.size()) + seen.depth > limits_.maxDepth) {
                    return false;
                }
                continue;
            }
            // Opening a child may grow the stack and invalidate the frame reference, so the loop
            // fetches it again on the next turn.
            if (!open(child)) return false;
        }
        return true;
    }

    const std::string& bytes_;
    const PlistValue::Limits& limits_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t tableOffset_ = 0;
    std::vector<State> state_;
};

// The element structure of an XML list: container nesting and the number of values (keys
// included), read from its tags alone.
bool xmlWithinLimits(const std::string& text, const PlistValue::Limits& limits) {
    // The plist wrapper is not listed, so it counts toward neither limit.
    static const char* const kValues[] = {"string", "integer", "real", "true", "false", "date", "data", "key"};
    int depth = 0;
    std::size_t values = 0;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        auto skipTo = [&](const char* end) {
            auto found = text.find(end, at);
            at = found == std::string::npos ? text.size() : found + std::strlen(end);
        };
        // Comments and CDATA are tested first: both may contain text that looks like tags, and a
        // closing bracket that would end the general skip below too early.
        if (text.compare(at, 4, "<!--") == 0) { skipTo("-->"); continue; }
        if (text.compare(at, 9, "<![CDATA[") == 0) { skipTo("]]>"); continue; }
        if (text.compare(at, 2, "<?") == 0 || text.compare(at, 2, "<!") == 0) { skipTo(">"); continue; }
        std::size_t close = text.find('>', at);
        if (close == std::string::npos) return true;  // the reader refuses it
        bool endTag = at + 1 < text.size() && text[at + 1] == '/';
        // A self-closing array counts as one value but opens no level, as no end tag will close
        // it.
        bool selfClosing = close > at && text[close - 1] == '/';
        std::size_t nameStart = at + (endTag ? 2 : 1);
        std::size_t nameEnd = nameStart;
        while (nameEnd < close && text[nameEnd] != '/' && !std::isspace(static_cast<unsigned char>(text[nameEnd]))) ++nameEnd;
        std::string name = text.substr(nameStart, nameEnd - nameStart);
        at = close + 1;
        bool container = name == "array" || name == "dict";
        if (endTag) {
            if (container) --depth;
            continue;
        }
        if (container) {
            ++values;
            if (!selfClosing && ++depth > limits.maxDepth) return false;
        } else if (std::find_if(std::begin(kValues), std::end(kValues), [&](const char* v) { return name == v; }) !=
                   std::end(kValues)) {
            ++values;
        }
        if (values > limits.maxValues) return false;
    }
    return true;
}

}  // namespace

bool PlistValue::withinLimits(const std::string& bytes, const Limits& limits) {
    // False here also covers a malformed binary structure, whereas the XML scan leaves malformed
    // text to the reader.
    if (bytes.size() >= 8 && bytes.compare(0, 6, "bplist") == 0) return BinaryStructure(bytes, limits).check();
    return xmlWithinLimits(bytes, limits);
}

std::optional<PlistValue> PlistValue::parse(const std::string& bytes, const Limits& limits) {
    // Checked before anything is built, so a small file that would expand hugely is refused at the
    // cost of a scan.
    if (!withinLimits(bytes, limits)) return std::nullopt;
    return parse(bytes);
}

}  // namespace kestrune
