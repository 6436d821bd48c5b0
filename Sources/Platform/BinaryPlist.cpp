/*
 * Converts between PlistValue trees and the bytes of a binary property list. Reading starts at the
 * trailer at the end of the bytes, which locates the offset table; the table turns object numbers
 * into positions, and objects are then built recursively from the top one. Writing goes the other
 * way: the tree is first flattened into a numbered list of objects, and bytes, offset table and
 * trailer follow once the number of objects is known. A Reader or Writer serves one conversion and
 * keeps the reason for a failure in `refusal`, which the free functions hand on.
 */
#include "Platform/PlistCodec.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <map>

namespace kestrune::BinaryPlist {
namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;
// What one file may expand to: objects shared by many references are built once per reference,
// so a small file could otherwise describe an enormous tree.
constexpr std::size_t kMaximumValues = 1u << 18;
constexpr std::size_t kMaximumPayload = 64u * 1024u * 1024u;

std::uint64_t bigEndian(const unsigned char* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// Writes the low `count` bytes of `value`, highest first, and drops anything above them, so the
// caller must choose a width that holds the value.
void putBigEndian(std::string& out, std::uint64_t value, std::size_t count) {
    for (std::size_t i = count; i-- > 0;) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Widths are powers of two because an integer's marker stores only the exponent of its width.
std::size_t bytesFor(std::uint64_t value) {
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFF) return 4;
    return 8;
}

// The checks in read() come before any object is touched: the other methods rely on the sizes,
// count and table position being within the bytes.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

    std::optional<PlistValue> read() {
        // At least 41 bytes: 8 of magic, 1 of object and 32 of trailer. This also keeps the
        // trailer's address from falling before the data.
        if (size_ < kMagic.size() + 1 + kTrailerSize || std::memcmp(data_, kMagic.data(), kMagic.size()) != 0) {
            return refuse("not a binary property list of version 00");
        }
        const unsigned char* trailer = data_ + size_ - kTrailerSize;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        count_ = bigEndian(trailer + 8, 8);
        const std::uint64_t top = bigEndian(trailer + 16, 8);
        tableStart_ = bigEndian(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return refuse("bad integer sizes");
        const std::size_t tableEnd = size_ - kTrailerSize;
        if (tableStart_ <= kMagic.size() || tableStart_ >= tableEnd) return refuse("offset table out of bounds");
        // Dividing the room instead of multiplying the count keeps a huge count from overflowing.
        // It also bounds the allocation of `onPath_` by the file's size.
        if (count_ < 1 || count_ > (tableEnd - tableStart_) / offsetSize_) return refuse("object count out of bounds");
        if (top >= count_) return refuse("top object out of bounds");
        onPath_.assign(static_cast<std::size_t>(count_), false);
        return object(top, 0);
    }

    std::string refusal;

private:
    // Keeps the first reason, which is the most exact one, while callers further out add theirs.
    // Returning nullopt lets any of the optional-returning methods end with `return refuse(...)`.
    std::nullopt_t refuse(const std::string& why) {
        if (refusal.empty()) refusal = "binary property list: " + why;
        return std::nullopt;
    }

    // `ref` must already be below `count_`, or the read would leave the table. The offset must lie
    // between the magic and the table, so that at least the marker byte can be read.
    std::optional<std::size_t> offsetOf(std::uint64_t ref) {
        std::uint64_t offset = bigEndian(data_ + tableStart_ + ref * offsetSize_, offsetSize_);
        if (offset < kMagic.size() || offset >= tableStart_) return std::nullopt;
        return static_cast<std::size_t>(offset);
    }

    // `count` units of `unit` bytes starting at `at`, all before the offset table.
    bool fits(std::size_t at, std::uint64_t count, std::size_t unit) const {
        // The first test keeps the subtraction from wrapping, and the division keeps count times
        // unit from overflowing. With the table at 100, `at` 90 and units of 2 bytes, up to 5
        // units fit.
        return at <= tableStart_ && count <= (tableStart_ - at) / unit;
    }

    // The element count of an object whose marker's low nibble is `low`; moves `at` past it.
    std::optional<std::uint64_t> length(unsigned low, std::size_t& at) {
        // A nibble below 15 is the count itself; 15 says that an integer object with the count
        // follows. In 5F 10 14 the byte 10 announces a one-byte integer, so the count is 20 and
        // `at` moves on by 2.
        if (low != 0xF) return low;
        if (!fits(at, 1, 1)) return refuse("length out of bounds");
        const unsigned marker = data_[at];
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) return refuse("length is not an integer");
        const std::size_t width = std::size_t{1} << (marker & 0x0F);
        if (!fits(at + 1, width, 1)) return refuse("length out of bounds");
        std::uint64_t value = bigEndian(data_ + at + 1, width);
        at += 1 + width;
        return value;
    }

    // The caller has checked that the reference's bytes lie before the table; only its value is
    // checked here.
    std::optional<std::uint64_t> reference(std::size_t at) {
        std::uint64_t ref = bigEndian(data_ + at, refSize_);
        if (ref >= count_) return refuse("object reference out of bounds");
        return ref;
    }

    // Counts one more value holding `payload` bytes against the limits.
    bool spend(std::size_t payload) {
        if (++values_ > kMaximumValues) {
            refuse("too many values");
            return false;
        }
        // `payload_` stays within the limit, so this subtraction cannot wrap, whereas adding first
        // could overflow.
        if (payload > kMaximumPayload - payload_) {
            refuse("too much data");
            return false;
        }
        payload_ += payload;
        return true;
    }

    std::optional<PlistValue> object(std::uint64_t ref, int depth) {
        // Bounds the recursion, and with it the use of the stack.
        if (depth > PlistValue::kMaximumDepth) return refuse("nested too deeply");
        auto offset = offsetOf(ref);
        if (!offset) return refuse("object offset out of bounds");
        if (onPath_[ref]) return refuse("an object contains itself");
        // Marks the objects between the top and this one. The mark is removed afterwards, so two
        // siblings may share an object, and only one that is reached again from within itself is
        // refused.
        onPath_[ref] = true;
        auto value = scalarOrContainer(*offset, depth);
        onPath_[ref] = false;
        return value;
    }

    std::optional<PlistValue> scalarOrContainer(std::size_t at, int depth) {
        const unsigned marker = data_[at];
        const unsigned high = marker >> 4;
        const unsigned low = marker & 0x0F;
        ++at;
        switch (high) {
        case 0x0:
            // Each object built is charged once, even when it carries no payload, so repeated
            // references to small objects count against the limit too.
            if (!spend(0)) return std::nullopt;
            if (marker == 0x08) return PlistValue(false);
            if (marker == 0x09) return PlistValue(true);
            return refuse("null, fill or unknown marker");
        case 0x1: return integer(at, low);
        case 0x2: {
            if (low != 2 && low != 3) return refuse("real of unknown size");
            const std::size_t width = std::size_t{1} << low;
            // When it is spend() that fails, its own reason was recorded first and the one given
            // here is ignored.
            if (!fits(at, width, 1) || !spend(0)) return refuse("real out of bounds");
            const std::uint64_t bits = bigEndian(data_ + at, width);
            if (width == 4) return PlistValue(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits))));
            return PlistValue(std::bit_cast<double>(bits));
        }
        case 0x3: {
            if (low != 3) return refuse("date of unknown size");
            if (!fits(at, 8, 1) || !spend(0)) return refuse("date out of bounds");
            return PlistValue(PlistValue::Date::sinceReferenceDate(std::bit_cast<double>(bigEndian(data_ + at, 8))));
        }
        case 0x4: {
            auto count = length(low, at);
            if (!count) return std::nullopt;
            // The bounds come before the charge and the charge before the copy, so a false length
            // neither reads past the objects nor allocates memory. The cast to size_t also relies
            // on this check.
            if (!fits(at, *count, 1)) return refuse("data out of bounds");
            if (!spend(static_cast<std::size_t>(*count))) return std::nullopt;
            return PlistValue(PlistValue::Data(data_ + at, data_ + at + *count));
        }
        case 0x5: {
            auto count = length(low, at);
            if (!count) return std::nullopt;
            if (!fits(at, *count, 1)) return refuse("text out of bounds");
            if (!spend(static_cast<std::size_t>(*count))) return std::nullopt;
            std::string text(reinterpret_cast<const char*>(data_ + at), static_cast<std::size_t>(*count));
            // Text is passed on as UTF-8, where a lone byte above 127 would not be valid.
            if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
                return refuse("ASCII text holds a byte above 127");
            }
            return PlistValue(std::move(text));
        }
        case 0x6: return utf16(at, low);
        case 0x8: {
            // For a UID the nibble is the width less one, not an exponent: 0x80 has 1 byte and
            // 0x87 has 8.
            const std::size_t width = low + 1;
            if (width > 8) return refuse("UID wider than 8 bytes");
            if (!fits(at, width, 1) || !spend(0)) return refuse("UID out of bounds");
            return PlistValue(PlistValue::Uid{bigEndian(data_ + at, width)});
        }
        case 0xA: return array(at, low, depth);
        case 0xD: return dictionary(at, low, depth);
        default: return refuse("sets and unknown kinds are not read");
        }
    }

    std::optional<PlistValue> integer(std::size_t at, unsigned low) {
        if (low > 4) return refuse("integer of unknown size");
        const std::size_t width = std::size_t{1} << low;
        if (!fits(at, width, 1) || !spend(0)) return refuse("integer out of bounds");
        // Integers of 1, 2 and 4 bytes are unsigned: a single FF is 255, not -1. Only from 8 bytes
        // on is there a sign, which is why the Writer gives every negative number 8 bytes.
        if (width < 8) return PlistValue(static_cast<std::int64_t>(bigEndian(data_ + at, width)));
        if (width == 8) return PlistValue(static_cast<std::int64_t>(bigEndian(data_ + at, 8)));
        // 16 bytes, signed: what fits 64 bits, unsigned or negative.
        const std::uint64_t upper = bigEndian(data_ + at, 8);
        const std::uint64_t lower = bigEndian(data_ + at + 8, 8);
        // An upper half of zero leaves a value that needs no more than 64 unsigned bits, such as
        // 2^63, which an int64 could not hold.
        if (upper == 0) return PlistValue(PlistValue::UnsignedInteger{lower});
        // An upper half of all ones is a negative number, but it fits an int64 only if the lower
        // half has its top bit set too; otherwise it lies below -2^63.
        if (upper == std::numeric_limits<std::uint64_t>::max() && (lower >> 63) == 1) {
            return PlistValue(static_cast<std::int64_t>(lower));
        }
        return refuse("integer beyond 64 bits");
    }

    std::optional<PlistValue> utf16(std::size_t at, unsigned low) {
        auto count = length(low, at);
        if (!count) return std::nullopt;
        // The count is in UTF-16 units of two bytes, not in bytes or characters. Once this has
        // passed, doubling it for spend() cannot overflow.
        if (!fits(at, *count, 2)) return refuse("text out of bounds");
        if (!spend(static_cast<std::size_t>(*count) * 2)) return std::nullopt;
        std::string text;
        text.reserve(static_cast<std::size_t>(*count));
        const unsigned char* units = data_ + at;
        for (std::uint64_t i = 0; i < *count; ++i) {
            char32_t unit = static_cast<char32_t>(bigEndian(units + 2 * i, 2));
            // A low surrogate seen here has no partner, because one that follows a high surrogate
            // is consumed together with it below.
            if (unit >= 0xDC00 && unit <= 0xDFFF) return refuse("UTF-16 text holds a lone low surrogate");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i + 1 >= *count) return refuse("UTF-16 text ends inside a surrogate pair");
                char32_t next = static_cast<char32_t>(bigEndian(units + 2 * (i + 1), 2));
                if (next < 0xDC00 || next > 0xDFFF) return refuse("UTF-16 text holds a lone high surrogate");
                // Each surrogate gives ten bits: D83D DE00 becomes 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
            Unicode::appendUtf8(text, unit);
        }
        return PlistValue(std::move(text));
    }

    std::optional<PlistValue> array(std::size_t at, unsigned low, int depth) {
        auto count = length(low, at);
        if (!count) return std::nullopt;
        // A reference takes at least one byte, so after this check the reserve below is bounded by
        // the file's size.
        if (!fits(at, *count, refSize_)) return refuse("array out of bounds");
        if (!spend(0)) return std::nullopt;
        PlistValue::Array items;
        items.reserve(static_cast<std::size_t>(*count));
        for (std::uint64_t i = 0; i < *count; ++i) {
            auto ref = reference(at + i * refSize_);
            if (!ref) return std::nullopt;
            auto item = object(*ref, depth + 1);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
        }
        return PlistValue(std::move(items));
    }

    std::optional<PlistValue> dictionary(std::size_t at, unsigned low, int depth) {
        auto count = length(low, at);
        if (!count) return std::nullopt;
        // The first test keeps the doubling from wrapping round to a small number that would pass
        // the bounds check.
        if (*count > std::numeric_limits<std::uint64_t>::max() / 2 || !fits(at, *count * 2, refSize_)) {
            return refuse("dictionary out of bounds");
        }
        if (!spend(0)) return std::nullopt;
        PlistValue::Dictionary entries;
        for (std::uint64_t i = 0; i < *count; ++i) {
            auto keyRef = reference(at + i * refSize_);
            // All the key references come first, then all the values in the same order. With 3
            // entries and one-byte references, the second key is at `at + 1` and its value at `at
            // + 4`.
            auto valueRef = reference(at + (*count + i) * refSize_);
            if (!keyRef || !valueRef) return std::nullopt;
            // Keys are objects like any others, so they count against the limits and the depth as
            // well.
            auto key = object(*keyRef, depth + 1);
            if (!key) return std::nullopt;
            if (!key->isString()) return refuse("a dictionary key is not a text");
            auto value = object(*valueRef, depth + 1);
            if (!value) return std::nullopt;
            // emplace leaves an existing entry alone and reports it, so a repeated key refuses the
            // whole list and neither value is silently preferred.
            if (!entries.emplace(*key->stringValue(), std::move(*value)).second) {
                return refuse("a dictionary holds a key twice");
            }
        }
        return PlistValue(std::move(entries));
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t count_ = 0;
    std::size_t tableStart_ = 0;
    // One flag per object number, set while that object is being built.
    std::vector<bool> onPath_;
    std::size_t values_ = 0;
    std::size_t payload_ = 0;
};

// Objects are laid out depth first from the top; equal scalars are written once and shared.
class Writer {
public:
    std::optional<std::string> write(const PlistValue& value) {
        // The top value is added to an empty list and so gets number 0, which the trailer below
        // gives as the top object.
        if (!add(value, 0)) return std::nullopt;
        // The width of a reference depends on the final number of objects, so references are kept
        // as numbers until now and turned into bytes only in this loop.
        const std::size_t refSize = bytesFor(objects_.size());
        std::string out(kMagic);
        std::vector<std::uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (const auto& object : objects_) {
            offsets.push_back(out.size());
            out += object.bytes;
            for (std::uint64_t ref : object.refs) putBigEndian(out, ref, refSize);
        }
        const std::uint64_t tableStart = out.size();
        // Every offset is smaller than the table's own start, so a width that holds the start
        // holds them all.
        const std::size_t offsetSize = bytesFor(tableStart);
        for (std::uint64_t offset : offsets) putBigEndian(out, offset, offsetSize);
        // Six zero bytes, two sizes and three 8-byte numbers make the 32 bytes that the Reader
        // expects at the end.
        out.append(6, '\0');
        out.push_back(static_cast<char>(offsetSize));
        out.push_back(static_cast<char>(refSize));
        putBigEndian(out, objects_.size(), 8);
        putBigEndian(out, 0, 8);
        putBigEndian(out, tableStart, 8);
        return out;
    }

    std::string refusal;

private:
    struct Object {
        std::string bytes;               // marker, length and the scalar's bytes
        std::vector<std::uint64_t> refs;  // a container's references, written after `bytes`
    };

    static void header(std::string& out, unsigned kind, std::uint64_t count) {
        // 15 itself cannot go into the nibble, as it announces a separate length. An array of 14
        // starts with AE, one of 20 with AF 10 14.
        if (count < 15) {
            out.push_back(static_cast<char>((kind << 4) | count));
            return;
        }
        out.push_back(static_cast<char>((kind << 4) | 0x0F));
        const std::size_t width = bytesFor(count);
        // countr_zero gives the exponent of a power of two: a width of 4 becomes 2, so the marker
        // is 0x12.
        out.push_back(static_cast<char>(0x10 | std::countr_zero(width)));
        putBigEndian(out, count, width);
    }

    // The bytes made here also serve as the key for sharing equal scalars. They include the
    // marker, so the integer 1 (10 01) and the UID 1 (80 01) stay separate objects.
    bool scalar(const PlistValue& value, std::string& out) {
        if (auto b = value.boolValue()) {
            out.push_back(*b ? '\x09' : '\x08');
        } else if (auto i = value.integerValue()) {
            // A negative number needs all 8 bytes, since a shorter integer is read back as
            // unsigned.
            const std::size_t width = *i < 0 ? 8 : bytesFor(static_cast<std::uint64_t>(*i));
            out.push_back(static_cast<char>(0x10 | std::countr_zero(width)));
            putBigEndian(out, static_cast<std::uint64_t>(*i), width);
        } else if (auto u = value.unsignedIntegerValue()) {
            // 16 bytes with an upper half of zero; in 8 bytes a value from 2^63 up would read back
            // as negative.
            out.push_back('\x14');
            putBigEndian(out, 0, 8);
            putBigEndian(out, u->value, 8);
        } else if (auto r = value.realValue()) {
            out.push_back('\x23');
            putBigEndian(out, std::bit_cast<std::uint64_t>(*r), 8);
        } else if (auto date = value.dateValue()) {
            out.push_back('\x33');
            putBigEndian(out, std::bit_cast<std::uint64_t>(date->secondsSinceReferenceDate()), 8);
        } else if (auto data = value.dataValue()) {
            header(out, 0x4, data->size());
            out.append(data->begin(), data->end());
        } else if (auto uid = value.uidValue()) {
            const std::size_t width = bytesFor(uid->value);
            // The nibble holds the width less one: UID 300 is written as 81 01 2C.
            out.push_back(static_cast<char>(0x80 | (width - 1)));
            putBigEndian(out, uid->value, width);
        } else if (auto text = value.stringValue()) {
            return string(*text, out);
        }
        return true;
    }

    bool string(const std::string& text, std::string& out) {
        // One character beyond ASCII puts the whole text into UTF-16. An empty text passes this
        // test and becomes the single byte 50.
        if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            header(out, 0x5, text.size());
            out += text;
            return true;
        }
        std::string units;
        for (std::size_t i = 0; i < text.size();) {
            // The loop has no step of its own: it relies on decodeScalar to move `i` past the
            // character.
            long c = Unicode::decodeScalar(text, i);
            if (c < 0) {
                refusal = "binary property list: a text is not UTF-8";
                return false;
            }
            if (c >= 0x10000) {
                // Scalars beyond 16 bits are split into a surrogate pair, the reverse of
                // Reader::utf16: 0x1F600 gives D83D DE00.
                putBigEndian(units, 0xD800 + ((c - 0x10000) >> 10), 2);
                putBigEndian(units, 0xDC00 + ((c - 0x10000) & 0x3FF), 2);
            } else {
                putBigEndian(units, static_cast<std::uint64_t>(c), 2);
            }
        }
        // The length is given in units, so the number of bytes is halved.
        header(out, 0x6, units.size() / 2);
        out += units;
        return true;
    }

    // Adds the value's object (and its children's) and answers its reference.
    std::optional<std::uint64_t> add(const PlistValue& value, int depth) {
        if (depth > PlistValue::kMaximumDepth) {
            refusal = "binary property list: nested too deeply";
            return std::nullopt;
        }
        if (auto array = value.arrayValue()) {
            // The container takes its number before its children are added, which puts it ahead of
            // them. Only the index is kept, because adding children may move the contents of
            // `objects_`.
            const std::uint64_t index = reserve(0xA, array->size());
            std::vector<std::uint64_t> refs;
            refs.reserve(array->size());
            for (const auto& item : *array) {
                auto ref = add(item, depth + 1);
                if (!ref) return std::nullopt;
                refs.push_back(*ref);
            }
            objects_[index].refs = std::move(refs);
            return index;
        }
        if (auto dictionary = value.dictionaryValue()) {
            const std::uint64_t index = reserve(0xD, dictionary->size());
            std::vector<std::uint64_t> keys;
            std::vector<std::uint64_t> values;
            for (const auto& [key, item] : *dictionary) {
                auto keyRef = add(PlistValue(key), depth + 1);
                auto valueRef = keyRef ? add(item, depth + 1) : std::nullopt;
                if (!valueRef) return std::nullopt;
                keys.push_back(*keyRef);
                values.push_back(*valueRef);
            }
            // Joins the two lists into the order the format wants: every key, then every value.
            keys.insert(keys.end(), values.begin(), values.end());
            objects_[index].refs = std::move(keys);
            return index;
        }
        std::string bytes;
        if (!scalar(value, bytes)) return std::nullopt;
        // The number offered is the one the object would get if appended. If the same bytes are
        // already there, emplace changes nothing and `found` holds the earlier number. Arrays and
        // dictionaries do not pass here, so equal ones are written separately.
        auto [found, inserted] = shared_.emplace(bytes, objects_.size());
        if (inserted) objects_.push_back(Object{std::move(bytes), {}});
        return found->second;
    }

    std::uint64_t reserve(unsigned kind, std::size_t count) {
        Object object;
        header(object.bytes, kind, count);
        objects_.push_back(std::move(object));
        return objects_.size() - 1;
    }

    std::vector<Object> objects_;
    std::map<std::string, std::uint64_t> shared_;
};

}  // namespace

// Tests the name without the version, so "bplist01" passes here and is then refused by read().
// Fewer than six bytes simply do not match.
bool looksLike(std::string_view bytes) { return bytes.substr(0, 6) == "bplist"; }

// `refusal` is written only on failure; after a success it still holds what the caller had in it.
std::optional<PlistValue> read(std::string_view bytes, std::string& refusal) {
    Reader reader(bytes);
    auto value = reader.read();
    if (!value) refusal = reader.refusal;
    return value;
}

std::optional<std::string> write(const PlistValue& value, std::string& refusal) {
    Writer writer;
    auto bytes = writer.write(value);
    if (!bytes) refusal = writer.refusal;
    return bytes;
}

}  // namespace kestrune::BinaryPlist
