/*
 * Feeds binary and XML property lists to the limit check and the parser, to show that hostile
 * shapes are refused without being expanded. The binary lists are assembled byte by byte, since
 * shared references, cycles and broken trailers need exact control. Nesting may be 64 arrays deep
 * and a list may hold a million values, with every use of a shared object counted anew. The XML
 * side checks the same two limits and that only real tags count.
 */
#include "Platform/PlistValue.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// A binary property list written by hand: object 0 is `true`, every other object an array of
// references, so that tests can share objects, nest deeply or make cycles.
class BinaryList {
public:
    BinaryList() { objects_.push_back({}); }  // object 0: true
    // Returns the new object's index, which later arrays use as a reference.
    int array(std::vector<int> refs) {
        objects_.push_back(std::move(refs));
        return static_cast<int>(objects_.size()) - 1;
    }
    // Changes the references after the fact, which is how a cycle is closed: an array can
    // otherwise only name objects that exist already.
    void setArray(int object, std::vector<int> refs) { objects_[static_cast<std::size_t>(object)] = std::move(refs); }
    // Writes the header, the objects, a table with each object's offset, and the 32-byte trailer
    // that tells a reader where to start. Offsets are noted while the objects are written, so the
    // table has to come after them.
    std::string bytes(int top) const {
        std::string out = "bplist00";
        std::vector<std::uint32_t> offsets;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            offsets.push_back(static_cast<std::uint32_t>(out.size()));
            if (i == 0 && objects_[0].empty() && !zeroIsArray_) {
                out += '\x09';
                continue;
            }
            const auto& refs = objects_[i];
            // The marker's low four bits hold a count up to 14; 15 means that an integer object
            // with the count follows. An array of 999 references thus starts AF 12 00 00 03 E7.
            if (refs.size() < 15) {
                out += static_cast<char>(0xA0 | refs.size());
            } else {
                out += '\xAF';
                out += '\x12';
                put(out, static_cast<std::uint32_t>(refs.size()), 4);
            }
            for (int ref : refs) put(out, static_cast<std::uint32_t>(ref), 4);
        }
        std::uint64_t table = out.size();
        for (auto offset : offsets) put(out, offset, 4);
        // The trailer: six unused bytes, the sizes of an offset and of a reference, then the
        // object count, the top object and the table's start in eight bytes each.
        out += std::string(6, '\0');
        out += '\x04';
        out += '\x04';
        put(out, objects_.size(), 8);
        put(out, static_cast<std::uint64_t>(top), 8);
        put(out, table, 8);
        return out;
    }
    void makeZeroAnArray(std::vector<int> refs) {
        zeroIsArray_ = true;
        objects_[0] = std::move(refs);
    }

private:
    static void put(std::string& out, std::uint64_t value, int size) {
        // The highest byte goes first, as the format is big-endian: 1000 in four bytes becomes 00
        // 00 03 E8.
        for (int i = size - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    std::vector<std::vector<int>> objects_;
    bool zeroIsArray_ = false;
};

std::string nestedXml(int levels) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    for (int i = 0; i < levels; ++i) xml += "<array>";
    xml += "<true/>";
    for (int i = 0; i < levels; ++i) xml += "</array>";
    return xml + "</plist>";
}

TEST(PlistLimitsTest, SharedObjectsCountAtEveryUseSoASmallBinaryListCannotExplode) {
    BinaryList list;
    int last = 0;
    // Every level names the one below twice, so the values double 30 times while the file grows by
    // only nine bytes of object data a level.
    for (int level = 0; level < 30; ++level) last = list.array({last, last});  // 2^30 values when read
    auto bytes = list.bytes(last);
    EXPECT_LT(bytes.size(), 1000u);
    EXPECT_FALSE(PlistValue::withinLimits(bytes, PlistValue::Limits{}));
    EXPECT_FALSE(PlistValue::parse(bytes, PlistValue::Limits{}).has_value());

    // A thousand uses of a thousand values passes the limit; 999 × 999 stays under it.
    auto wide = [](int count) {
        BinaryList shared;
        int inner = shared.array(std::vector<int>(static_cast<std::size_t>(count), 0));
        int outer = shared.array(std::vector<int>(static_cast<std::size_t>(count), inner));
        return shared.bytes(outer);
    };
    EXPECT_FALSE(PlistValue::withinLimits(wide(1000), PlistValue::Limits{}));
    EXPECT_TRUE(PlistValue::withinLimits(wide(999), PlistValue::Limits{}));
}

TEST(PlistLimitsTest, NestingDeeperThanTheLimitIsRefusedInBothFormats) {
    // Wraps the value true in the given number of arrays. Only the arrays count as levels, so 64
    // pass and 65 do not.
    auto chain = [](int levels) {
        BinaryList list;
        int last = 0;
        for (int i = 0; i < levels; ++i) last = list.array({last});
        return list.bytes(last);
    };
    auto ok = PlistValue::parse(chain(64), PlistValue::Limits{});
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(ok->isArray());
    EXPECT_FALSE(PlistValue::parse(chain(65), PlistValue::Limits{}).has_value());

    EXPECT_TRUE(PlistValue::parse(nestedXml(64), PlistValue::Limits{}).has_value());
    EXPECT_FALSE(PlistValue::withinLimits(nestedXml(65), PlistValue::Limits{}));
    // Markup inside comments and character data is not structure.
    std::string commented = "<plist><!-- " + std::string(200, '<') + "array> --><array><string><![CDATA[<array>]]>"
                            "</string></array></plist>";
    // The limits are tight because the real content is just one array holding one string.
    EXPECT_TRUE(PlistValue::withinLimits(commented, PlistValue::Limits{2, 10}));
}

TEST(PlistLimitsTest, CyclesAndBrokenTablesAreRefused) {
    BinaryList cycle;
    // Made empty first, since the second array needs its index; the line after next then points it
    // back at that array.
    int a = cycle.array({});
    int b = cycle.array({a});
    cycle.setArray(a, {b});
    EXPECT_FALSE(PlistValue::withinLimits(cycle.bytes(a), PlistValue::Limits{}));

    BinaryList self;
    self.makeZeroAnArray({0});
    EXPECT_FALSE(PlistValue::withinLimits(self.bytes(0), PlistValue::Limits{}));

    BinaryList fine;
    int top = fine.array({0, 0});
    std::string bytes = fine.bytes(top);
    EXPECT_TRUE(PlistValue::withinLimits(bytes, PlistValue::Limits{}));
    // The trailer is found from the end of the data, so with one byte gone each of its fields is
    // read from the wrong place.
    EXPECT_FALSE(PlistValue::withinLimits(bytes.substr(0, bytes.size() - 1), PlistValue::Limits{}));
    std::string badRef = bytes;
    badRef[badRef.size() - 32 + 7] = '\x09';  // reference size 9
    EXPECT_FALSE(PlistValue::withinLimits(badRef, PlistValue::Limits{}));
    std::string badTop = bytes;
    // The top object's eight bytes start at 16 in the trailer, so byte 23 is the lowest one. The
    // index becomes 7 in a list of two objects.
    badTop[badTop.size() - 32 + 23] = '\x07';  // top object past the end
    EXPECT_FALSE(PlistValue::withinLimits(badTop, PlistValue::Limits{}));
}

TEST(PlistLimitsTest, TooManyValuesInAnXmlListAreRefusedBeforeReading) {
    // The array and 999,999 values are a million values.
    std::string many = "<plist><array>";
    for (int i = 0; i < 999'999; ++i) many += "<true/>";
    // Exactly a million values still pass, so the limit is inclusive. The closing tags go onto a
    // copy, which leaves the text open for one more value.
    EXPECT_TRUE(PlistValue::withinLimits(many + "</array></plist>", PlistValue::Limits{}));
    many += "<true/>";
    EXPECT_FALSE(PlistValue::withinLimits(many + "</array></plist>", PlistValue::Limits{}));
}

}  // namespace
}  // namespace kestrune
