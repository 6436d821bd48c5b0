/*
 * Checks how property lists are read from bytes and written back, in the binary form and in XML.
 * Several tests walk a table of inputs through PlistValue::parse and compare the optional it
 * returns with an expected value, an empty one standing for a refusal whose reason lands in a
 * string argument. Accepted binary inputs go on to expectRoundTrips, which writes the value out
 * and parses the result again. Binary inputs are put together from object bytes by the fixture
 * helpers, so a malformed file can be described piece by piece. The last test hands the written
 * bytes to libplist and converts its tree back, so that a mistake shared by our own reader and
 * writer still shows.
 */
#include "Platform/PlistValue.hpp"

#include "Support/PlistFixtures.hpp"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace kestrune {
namespace {

namespace Fixture = testing::BinaryPlistFixture;
using Date = PlistValue::Date;
using Dictionary = PlistValue::Dictionary;

// Hex dump for failure messages, since binary lists hold NUL and unprintable bytes.
std::string readable(const std::string& bytes) {
    std::string out;
    // The loop variable must be unsigned: a signed 0x8D would widen to a negative int, print as
    // ffffff8d and be cut to "fff" by the four-byte buffer.
    for (unsigned char c : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", c);
        out += hex;
    }
    return out;
}

// What every accepted value must do: its binary form reads back equal, and so does its XML form
// where XML can carry it (dates to the whole second).
void expectRoundTrips(const PlistValue& value, const std::string& name) {
    auto binary = value.encodeBinary();
    // A failed ASSERT leaves this helper but not the test that called it, so a table loop goes on
    // to its next case. It also guards the dereference below.
    ASSERT_TRUE(binary) << name;
    // parse returns an optional, so a refusal compares unequal to the value and is reported here
    // as well.
    EXPECT_EQ(PlistValue::parse(*binary), value) << name << ": " << readable(*binary);
    // A value that XML cannot carry is skipped without a failure. Tests that need the refusal
    // itself must ask encodeXml directly.
    if (auto xml = value.encodeXml()) {
        // XML dates have no fraction, so the expected value is brought to whole seconds before the
        // comparison; otherwise a date such as -100.25 could never match.
        EXPECT_EQ(PlistValue::parse(*xml), withWholeSecondDates(value)) << name << ":\n" << *xml;
    }
}

// Each case is a whole file with one dictionary entry, and the outcome is all or nothing: either
// the exact value or no value, never a shortened or repaired text.
TEST(PlistValueTest, FilesThatOnceAbortedCutOrCorruptedAreReadExactlyOrRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<PlistValue> expected;  // none: refused
    };
    const double distantPast = -63114076800.0;  // the platform's distant past, as real preference files hold it
    // Strings with a NUL are given an explicit length, because the plain literal constructor would
    // stop at it. "ab\x81" "cd" is split because a hex escape takes in every hex digit that
    // follows, and c and d are hex digits. The 16-byte integers are given as high and low halves:
    // (0, 2^63) is too big for a signed integer and becomes an UnsignedInteger, two halves of all
    // ones are -1, and (1, 0) is 2^64, which fits neither kind. The surrogates D83D DE00 combine
    // to U+1F600, while D800 alone has no meaning and is refused.
    const Case cases[] = {
        {"UTF-16 key \"a\" and NUL", Fixture::oneEntry(Fixture::utf16({'a', 0}), Fixture::smallInteger(1)),
         PlistValue(Dictionary{{std::string("a\0", 2), 1}})},
        {"key of the lone byte 0x8D", Fixture::oneEntry(Fixture::ascii("\x8D"), Fixture::smallInteger(1)), std::nullopt},
        {"text holding NUL", Fixture::oneEntry(Fixture::ascii("k"), Fixture::ascii(std::string("a\0b", 3))),
         PlistValue(Dictionary{{"k", std::string("a\0b", 3)}})},
        {"ASCII text with 0x81", Fixture::oneEntry(Fixture::ascii("k"), Fixture::ascii("ab\x81" "cd")), std::nullopt},
        {"UTF-16 text with a lone surrogate", Fixture::oneEntry(Fixture::ascii("k"), Fixture::utf16({'a', 0xD800})),
         std::nullopt},
        {"UTF-16 text beyond the basic plane", Fixture::oneEntry(Fixture::ascii("k"), Fixture::utf16({0xD83D, 0xDE00, 0xE9})),
         PlistValue(Dictionary{{"k", "\U0001F600\u00E9"}})},
        {"date 1e20 s after 2001", Fixture::oneEntry(Fixture::ascii("k"), Fixture::date(1e20)),
         PlistValue(Dictionary{{"k", Date::sinceReferenceDate(1e20)}})},
        {"the distant past", Fixture::oneEntry(Fixture::ascii("k"), Fixture::date(distantPast)),
         PlistValue(Dictionary{{"k", Date::sinceReferenceDate(distantPast)}})},
        {"before 2001 with a fraction", Fixture::oneEntry(Fixture::ascii("k"), Fixture::date(-100.25)),
         PlistValue(Dictionary{{"k", Date::sinceReferenceDate(-100.25)}})},
        {"microseconds", Fixture::oneEntry(Fixture::ascii("k"), Fixture::date(700000000.123456)),
         PlistValue(Dictionary{{"k", Date::sinceReferenceDate(700000000.123456)}})},
        {"16-byte 2^63", Fixture::oneEntry(Fixture::ascii("k"), Fixture::wideInteger(0, std::uint64_t{1} << 63)),
         PlistValue(Dictionary{{"k", PlistValue::UnsignedInteger{std::uint64_t{1} << 63}}})},
        {"16-byte 2^64 - 1", Fixture::oneEntry(Fixture::ascii("k"), Fixture::wideInteger(0, ~std::uint64_t{0})),
         PlistValue(Dictionary{{"k", PlistValue::UnsignedInteger{~std::uint64_t{0}}}})},
        {"16-byte -1", Fixture::oneEntry(Fixture::ascii("k"), Fixture::wideInteger(~std::uint64_t{0}, ~std::uint64_t{0})),
         PlistValue(Dictionary{{"k", std::int64_t{-1}}})},
        {"16-byte 2^64", Fixture::oneEntry(Fixture::ascii("k"), Fixture::wideInteger(1, 0)), std::nullopt},
        {"UID", Fixture::oneEntry(Fixture::ascii("$top"), "\x80\x05"), PlistValue(Dictionary{{"$top", PlistValue::Uid{5}}})},
        {"float", Fixture::oneEntry(Fixture::ascii("k"), std::string("\x22\x3f\xc0\x00\x00", 5)), PlistValue(Dictionary{{"k", 1.5}})},
    };
    for (const auto& c : cases) {
        std::string refusal;
        auto parsed = PlistValue::parse(c.bytes, refusal);
        EXPECT_EQ(parsed, c.expected) << c.name;
        // The reason must be empty exactly when a value is expected, so both a silent refusal and
        // a success that leaves a reason behind fail here.
        EXPECT_EQ(refusal.empty(), c.expected.has_value()) << c.name << ": " << refusal;
        // What was read must also be writable, which carries odd values such as the 1e20 date and
        // the NUL text through the writers.
        if (parsed) expectRoundTrips(*parsed, c.name);
    }
}

TEST(PlistValueTest, DatesKeepTheDoubleOfTheBinaryFormAndWholeSecondsInXml) {
    const auto date = Date::sinceReferenceDate(-100.25);
    // The two epochs lie 978307200 seconds apart: 978307200 - 100.25 = 978307099.75. All of these
    // numbers are exact in a double, so the conversion back can be compared with plain equality.
    EXPECT_DOUBLE_EQ(date.unixSeconds(), 978307099.75);
    EXPECT_EQ(Date::fromUnixSeconds(978307099.75), date);

    struct Case {
        double seconds;
        const char* xml;  // none: XML cannot write it
    };
    // XML writes the year with four digits, so the range runs from the first second of year 0000
    // to the last of 9999, and one second beyond either end is refused. The fraction is floored,
    // not truncated: -100.25 becomes -101, which is 1 minute 41 seconds before midnight, hence
    // 23:58:19.
    const Case cases[] = {
        {0, "2001-01-01T00:00:00Z"},
        {-100.25, "2000-12-31T23:58:19Z"},
        {-63114076800.0, "0000-12-30T00:00:00Z"},  // the distant past
        {-63145526400.0, "0000-01-01T00:00:00Z"},
        {252423993599.0, "9999-12-31T23:59:59Z"},
        {252423993600.0, nullptr},
        {-63145526401.0, nullptr},
        {1e20, nullptr},
        {std::numeric_limits<double>::quiet_NaN(), nullptr},
    };
    for (const auto& c : cases) {
        const PlistValue value(Date::sinceReferenceDate(c.seconds));
        auto xml = value.encodeXml();
        // A null text marks a date that the writer must refuse; there is then nothing to read
        // back.
        if (!c.xml) {
            EXPECT_FALSE(xml) << c.seconds;
            continue;
        }
        ASSERT_TRUE(xml) << c.seconds;
        EXPECT_NE(xml->find(std::string("<date>") + c.xml + "</date>"), std::string::npos) << *xml;
        // std::floor mirrors the writer. A cast to an integer would round towards zero and give
        // -100 for -100.25, one second too late.
        EXPECT_EQ(PlistValue::parse(*xml), PlistValue(Date::sinceReferenceDate(std::floor(c.seconds)))) << c.xml;
    }
}

TEST(PlistValueTest, MalformedBinaryFilesAreRefusedWithAReason) {
    // One well-formed file is the base for the trailer cases, so that a single changed byte is the
    // sole reason for the refusal.
    const std::string good = Fixture::oneEntry(Fixture::ascii("k"), Fixture::smallInteger(1));
    // Overwrites one byte of the 32-byte trailer, counted from the end of the file. Its numbers
    // are big-endian: 26 is the offset size, 25 the reference size, and 17, 9 and 1 are the lowest
    // bytes of the object count, the top object and the table offset. The last case sets that
    // offset to 2, inside the eight bytes of "bplist00".
    auto withTrailerByte = [&](std::size_t fromEnd, char byte) {
        std::string bytes = good;
        bytes[bytes.size() - fromEnd] = byte;
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // In a marker byte the high half is the kind and the low half a size or count. D2 01 01 02 02
    // is a dictionary of two entries whose keys are both object 1. A1 00 as object 0 is an array
    // that holds itself. 5F announces a text whose length follows as an integer: 10 FF claims 255
    // characters where three are given, and 50 is not an integer at all. 15 means 2^5 = 32 bytes,
    // and 88 means a UID of 8 + 1 = 9 bytes.
    const Case cases[] = {
        {"an integer key", Fixture::oneEntry(Fixture::smallInteger(7), Fixture::smallInteger(1))},
        {"a real key", Fixture::oneEntry(std::string("\x23\x3f\xf8\0\0\0\0\0\0", 9), Fixture::smallInteger(1))},
        {"a data key", Fixture::oneEntry("\x41x", Fixture::smallInteger(1))},
        {"an array key", Fixture::oneEntry("\xA0", Fixture::smallInteger(1))},
        {"a dictionary key", Fixture::oneEntry("\xD0", Fixture::smallInteger(1))},
        {"a boolean key", Fixture::oneEntry("\x09", Fixture::smallInteger(1))},
        {"a UID key", Fixture::oneEntry("\x80\x01", Fixture::smallInteger(1))},
        {"a date key", Fixture::oneEntry(Fixture::date(1), Fixture::smallInteger(1))},
        {"a null key", Fixture::oneEntry(std::string(1, '\0'), Fixture::smallInteger(1))},
        {"a key twice", Fixture::file({std::string("\xD2\x01\x01\x02\x02", 5), Fixture::ascii("k"), Fixture::smallInteger(1)})},
        {"an array holding itself", Fixture::file({std::string("\xA1\x00", 2)})},
        {"a cycle through a dictionary", Fixture::file({std::string("\xA1\x01", 2), std::string("\xD1\x02\x00", 3), Fixture::ascii("k")})},
        {"a reference past the objects", Fixture::file({std::string("\xA1\x05", 2)})},
        {"a length past the end", Fixture::file({std::string("\x5F\x10\xFF", 3) + "abc"})},
        {"a length that is no integer", Fixture::file({std::string("\x5F\x50", 2)})},
        {"a set", Fixture::file({std::string("\xC1\x01", 2), Fixture::smallInteger(1)})},
        {"a 32-byte integer", Fixture::file({"\x15" + std::string(32, '\0')})},
        {"a UID of 9 bytes", Fixture::file({"\x88" + std::string(9, '\0')})},
        {"a zero offset size", withTrailerByte(26, '\0')},
        {"a nine-byte reference size", withTrailerByte(25, '\x09')},
        {"the top object past the objects", withTrailerByte(9, '\x07')},
        {"the offset table inside the header", withTrailerByte(1, '\x02')},
        {"an object count past the table", withTrailerByte(17, '\x40')},
        {"cut off", good.substr(0, good.size() - 1)},
        {"the header alone", "bplist00"},
        {"version 01", "bplist01" + good.substr(8)},
    };
    for (const auto& c : cases) {
        std::string refusal;
        EXPECT_EQ(PlistValue::parse(c.bytes, refusal), std::nullopt) << c.name;
        // The reason must name the binary form. This shows that the binary reader did the
        // refusing, and that a damaged or unknown "bplist" file was not passed on to the XML
        // reader.
        EXPECT_NE(refusal.find("binary property list"), std::string::npos) << c.name << ": " << refusal;
    }
}

TEST(PlistValueTest, DeepAndExplosiveFilesAreRefusedWithinTheirLimits) {
    // Arrays nested exactly as deep as the limit are read; one more level is refused.
    for (int extra : {0, 1}) {
        std::vector<std::string> objects;
        // The first round uses the limit itself and the second one level more, so an error of one
        // in either direction fails.
        const int levels = PlistValue::kMaximumDepth + extra;
        // Object i is an array of one whose reference byte names object i + 1, which makes a
        // chain. The reference is a single byte, so the chain can be built this way only while its
        // last index stays within 255.
        for (int i = 0; i < levels; ++i) objects.push_back(std::string("\xA1", 1) + static_cast<char>(i + 1));
        // The innermost array is empty and ends the chain; it is not counted in levels.
        objects.push_back(std::string("\xA0", 1));
        auto parsed = PlistValue::parse(Fixture::file(objects));
        EXPECT_EQ(parsed.has_value(), extra == 0) << levels;
        if (parsed) expectRoundTrips(*parsed, "deep");
    }
    // Twenty levels of arrays that hold the level below twice: a million leaves from 100 bytes.
    std::vector<std::string> objects;
    // Each array names object i + 1 twice, so the number of leaves doubles per level: 2^20 =
    // 1048576. The objects form no cycle, so a check for cycles alone would let this file expand.
    for (int i = 0; i < 20; ++i) objects.push_back(std::string("\xA2", 1) + static_cast<char>(i + 1) + static_cast<char>(i + 1));
    objects.push_back(Fixture::smallInteger(1));
    std::string refusal;
    EXPECT_EQ(PlistValue::parse(Fixture::file(objects), refusal), std::nullopt);
    // The wording matters: it shows that the count of values stopped the file and not some other
    // check.
    EXPECT_NE(refusal.find("too many values"), std::string::npos) << refusal;

    PlistValue tooDeep = PlistValue::Array{};
    // The loop wraps kMaximumDepth + 1 times around an empty array, the same nesting that the
    // reader refused above. The writers must refuse it too, or they would produce files that parse
    // will not take back.
    for (int i = 0; i <= PlistValue::kMaximumDepth; ++i) tooDeep = PlistValue::Array{tooDeep};
    EXPECT_FALSE(tooDeep.encodeBinary());
    EXPECT_FALSE(tooDeep.encodeXml());
}

TEST(PlistValueTest, EveryKindAndSizeReadsBackEqualFromBothForms) {
    PlistValue::Array many;
    // 300 elements exceed both the 14 that fit in a marker byte and the 255 that fit in a one-byte
    // length. The number at the end makes every text different, so the file holds more than 255
    // objects even if equal ones were shared, and its references need two bytes.
    for (int i = 0; i < 300; ++i) many.push_back(PlistValue(std::string(static_cast<std::size_t>(i % 40), 'x') + std::to_string(i)));
    // The integers sit on both sides of the one-, two- and four-byte widths, and the UID 70000 no
    // longer fits in two bytes. NaN and -0.0 can be listed because PlistValue compares NaN equal
    // to itself and tells the two zeros apart.
    const PlistValue value(Dictionary{
        {"bool", true},
        {"false", false},
        {"integers", PlistValue::Array{0, 255, 256, 65535, 65536, std::int64_t{4294967296}, -1,
                                       std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                                       PlistValue::UnsignedInteger{~std::uint64_t{0}}}},
        {"reals", PlistValue::Array{0.0, -0.0, 0.1, -2.5e-300, 1e300, std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}},
        {"texts", PlistValue::Array{"", "plain", "Grüße", "日本語", "\U0001F600", "tab\tline\ncarriage\r<&>\"'",
                                    std::string(20, 'l')}},
        {"data", PlistValue::Array{PlistValue::Data{}, PlistValue::Data{0, 1, 2, 255}, PlistValue::Data(100, 7)}},
        {"dates", PlistValue::Array{Date::sinceReferenceDate(0), Date::fromUnixSeconds(1700000000)}},
        {"uids", PlistValue::Array{PlistValue::Uid{0}, PlistValue::Uid{70000}, PlistValue::Uid{~std::uint64_t{0}}}},
        {"empty", PlistValue::Array{PlistValue::Array{}, Dictionary{}}},
        {"many", many},
        {std::string("key\0with NUL", 12), "binary only"},
        {"Schlüssel", Dictionary{{"nested", Dictionary{{"deeper", PlistValue::Array{1}}}}}},
    });
    // The key with a NUL makes encodeXml refuse, so this call covers the binary form alone. The
    // XML form is checked below on a copy without that key.
    expectRoundTrips(value, "everything");
    EXPECT_EQ(value.encodeXml(), std::nullopt) << "XML cannot carry the NUL of a key";
    Dictionary withoutNul = *value.dictionaryValue();
    // The length is needed here as well: without it the key would be just "key" and nothing would
    // be erased.
    withoutNul.erase(std::string("key\0with NUL", 12));
    auto xml = PlistValue(withoutNul).encodeXml();
    ASSERT_TRUE(xml);
    EXPECT_EQ(PlistValue::parse(*xml), PlistValue(withoutNul));
    // An XML reader turns a raw carriage return into a newline, so it has to be written as a
    // reference to survive. Tab and newline can stay as they are, and quotes need no escape inside
    // an element.
    EXPECT_NE(xml->find("<string>tab\tline\ncarriage&#13;&lt;&amp;&gt;\"'</string>"), std::string::npos) << *xml;
}

TEST(PlistValueTest, ValuesThatCannotBeWrittenSoAreRefusedByTheWriters) {
    // Binary text is stored as ASCII or UTF-16, and these bytes have no form in either. ED A0 80
    // is U+D800 in UTF-8 shape, a surrogate that strict UTF-8 does not allow.
    const std::pair<const char*, PlistValue> binaryRefusals[] = {
        {"text that is not UTF-8", PlistValue(Dictionary{{"k", "ab\x81" "cd"}})},
        {"key that is not UTF-8", PlistValue(Dictionary{{"\x8D", 1}})},
        {"encoded surrogate", PlistValue("\xED\xA0\x80")},
    };
    for (const auto& [name, value] : binaryRefusals) {
        EXPECT_FALSE(value.encodeBinary()) << name;
        EXPECT_FALSE(value.encodeXml()) << name;
        // toBinary has no optional to return, so a refusal shows as an empty string.
        EXPECT_EQ(value.toBinary(), "") << name;
    }
    // XML 1.0 has no way to write NUL, U+0007 or U+FFFF, not even as a reference. The dictionary
    // is refused for another reason: XML spells a UID as a dictionary with the key CF$UID, so
    // {"CF$UID": 3} would come back as Uid{3}.
    const std::pair<const char*, PlistValue> xmlRefusals[] = {
        {"NUL", PlistValue(std::string("a\0b", 3))},
        {"control character", PlistValue("bell\x07")},
        {"noncharacter", PlistValue("\xEF\xBF\xBF")},
        {"a dictionary that reads as a UID", PlistValue(Dictionary{{"CF$UID", 3}})},
    };
    for (const auto& [name, value] : xmlRefusals) {
        EXPECT_FALSE(value.encodeXml()) << name;
        // The binary form still has to carry these values, since the refusal belongs to XML alone.
        expectRoundTrips(value, name);
    }
}

TEST(PlistValueTest, XmlDocumentsAreReadStrictly) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    // Wraps a body in the usual head and root element. Cases about the head, the document type or
    // a missing root spell out their whole text.
    auto doc = [&](const std::string& body) { return head + body + "</plist>"; };
    struct Case {
        const char* name;
        std::string text;
        std::optional<PlistValue> expected;
    };
    // Numbers are checked at their edges: 18446744073709551615 is 2^64 - 1 and is read as
    // unsigned, one more is refused, and so is one below -2^63. In the data case the white space
    // is skipped, AAEC decodes to 0, 1, 2 and /w== to 255. Space inside a string counts as text,
    // as " spaced " shows, while text directly inside a dictionary is an error.
    const Case cases[] = {
        {"the platform's own form",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n\t<key>LSUIElement</key>\n"
         "\t<true/>\n\t<key>n</key>\n\t<integer>-42</integer>\n</dict>\n</plist>\n",
         PlistValue(Dictionary{{"LSUIElement", true}, {"n", -42}})},
        {"a byte-order mark, comments and CDATA",
         "\xEF\xBB\xBF<!-- c --><plist><array><!-- c --><string>a<![CDATA[<b>]]>&amp;&#x1F600;&#233;</string></array></plist>",
         PlistValue(PlistValue::Array{"a<b>&\U0001F600\u00E9"})},
        {"a bare value", "<string> spaced </string>", PlistValue(" spaced ")},
        {"empty elements", doc("<array><string/><dict/><array/><data/><true></true></array>"),
         PlistValue(PlistValue::Array{"", Dictionary{}, PlistValue::Array{}, PlistValue::Data{}, true})},
        {"a UID", doc("<dict><key>CF$UID</key><integer>9</integer></dict>"), PlistValue(PlistValue::Uid{9})},
        {"numbers", doc("<array><integer>0x10</integer><integer>18446744073709551615</integer><real>-1.5e3</real>"
                        "<real>+infinity</real></array>"),
         PlistValue(PlistValue::Array{16, PlistValue::UnsignedInteger{~std::uint64_t{0}}, -1500.0,
                                      std::numeric_limits<double>::infinity()})},
        {"data over lines", doc("<data>\n\tAAEC\n\t/w==\n</data>"), PlistValue(PlistValue::Data{0, 1, 2, 255})},
        {"a leap day", doc("<date>2024-02-29T12:00:00Z</date>"), PlistValue(Date::fromUnixSeconds(1709208000))},
        {"unterminated", doc("<dict><key>a</key><string>b</dict>"), std::nullopt},
        {"mismatched tags", doc("<string>a</key>"), std::nullopt},
        {"entities of a document type", "<!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist><string>&a;</string></plist>", std::nullopt},
        {"an unknown entity", doc("<string>&nbsp;</string>"), std::nullopt},
        {"a NUL reference", doc("<string>a&#0;</string>"), std::nullopt},
        {"a raw control character", doc("<string>a\x01</string>"), std::nullopt},
        {"bytes that are not UTF-8", doc("<string>ab\x81" "cd</string>"), std::nullopt},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><true/></plist>", std::nullopt},
        {"text inside a dictionary", doc("<dict>text<key>a</key><true/></dict>"), std::nullopt},
        {"a key without a value", doc("<dict><key>a</key></dict>"), std::nullopt},
        {"two keys in a row", doc("<dict><key>a</key><key>b</key><true/></dict>"), std::nullopt},
        {"a key twice", doc("<dict><key>a</key><true/><key>a</key><false/></dict>"), std::nullopt},
        {"two values", doc("<true/><false/>"), std::nullopt},
        {"nothing inside", doc(""), std::nullopt},
        {"an unknown element", doc("<float>1</float>"), std::nullopt},
        {"text in a boolean", doc("<true>yes</true>"), std::nullopt},
        {"February 30", doc("<date>2023-02-30T00:00:00Z</date>"), std::nullopt},
        {"a date without its zone", doc("<date>2023-02-01T00:00:00</date>"), std::nullopt},
        {"an integer past 64 bits", doc("<integer>18446744073709551616</integer>"), std::nullopt},
        {"an integer below -2^63", doc("<integer>-9223372036854775809</integer>"), std::nullopt},
        {"a real in words", doc("<real>one</real>"), std::nullopt},
        {"a hexadecimal real", doc("<real>0x1p3</real>"), std::nullopt},
        {"base64 with a stray character", doc("<data>AA*=</data>"), std::nullopt},
        {"base64 padding in the middle", doc("<data>AA==AAAA</data>"), std::nullopt},
        {"content after the root", doc("<true/>") + "<false/>", std::nullopt},
    };
    for (const auto& c : cases) {
        std::string refusal;
        auto parsed = PlistValue::parse(c.text, refusal);
        EXPECT_EQ(parsed, c.expected) << c.name;
        if (!c.expected) {
            // The reason must name the XML form, so a refusal by the binary reader would not pass
            // for the right one.
            EXPECT_NE(refusal.find("XML property list"), std::string::npos) << c.name << ": " << refusal;
        }
    }
}

// The round-trip checks rest on this equality. With the plain comparison of doubles a NaN would
// never read back equal, and a lost minus sign on zero would go unnoticed.
TEST(PlistValueTest, RealsAndDatesCompareAsTheyRoundTrip) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(PlistValue(nan), PlistValue(nan));
    EXPECT_NE(PlistValue(0.0), PlistValue(-0.0));
    EXPECT_EQ(Date::sinceReferenceDate(nan), Date::sinceReferenceDate(nan));
    // Integer and real are different kinds even at the same amount, so a writer that turned 1.0
    // into 1 would be caught.
    EXPECT_NE(PlistValue(1), PlistValue(1.0));
    EXPECT_EQ(PlistValue(PlistValue::UnsignedInteger{5}), PlistValue(5)) << "small unsigned values are ordinary integers";
    // 2^64 - 1 has no exact double; both sides round to 2^64.
    EXPECT_EQ(PlistValue(PlistValue::UnsignedInteger{~std::uint64_t{0}}).numberValue(), 18446744073709551615.0);
}

// The independent reader of the platform's formats on this machine reads what we write, for
// the values it can represent.
struct LibplistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

// Converts a libplist tree by recursion, one branch per kind, into the value our own reader should
// give. The node stays with the caller; everything returned is a copy. Kinds without a branch give
// an empty optional.
std::optional<PlistValue> fromLibplist(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue(b != 0);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // libplist hands a negative integer over as its 64-bit pattern, and the cast turns it
        // back: 2^64 - 5 becomes -5. Amounts from 2^63 up would turn negative, so the compared
        // value holds none.
        return PlistValue(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double r = 0;
        plist_get_real_val(node, &r);
        return PlistValue(r);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        // The text belongs to the node, so it is copied, and by length rather than up to the first
        // NUL.
        return PlistValue(std::string(text, length));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return PlistValue(PlistValue::Data(bytes, bytes + length));
    }
    case PLIST_DATE: {
        int32_t seconds = 0, micro = 0;
        plist_get_date_val(node, &seconds, &micro);
        // The seconds count from 2001 like sinceReferenceDate. The microseconds are dropped, so
        // compared dates must be whole seconds.
        return PlistValue(Date::sinceReferenceDate(seconds));
    }
    case PLIST_ARRAY: {
        PlistValue::Array items;
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i) items.push_back(*fromLibplist(plist_array_get_item(node, i)));
        return PlistValue(std::move(items));
    }
    case PLIST_DICT: {
        Dictionary entries;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            // A null key marks the end of the dictionary.
            if (!key) break;
            entries.emplace(key, *fromLibplist(item));
            // The key is a copy that the caller must free, and emplace has already made its own
            // string of it. The item still belongs to the dictionary and must not be freed.
            free(key);
        }
        free(iter);
        return PlistValue(std::move(entries));
    }
    default: return std::nullopt;
    }
}

TEST(PlistValueTest, AnotherReaderReadsWhatWeWrite) {
    // Limited to kinds that fromLibplist converts without loss: no UID, no integer above the
    // signed range and no fraction of a second.
    const PlistValue value(Dictionary{
        {"flag", true},
        {"numbers", PlistValue::Array{0, 300, 70000, -5, std::int64_t{1} << 40, 0.25}},
        {"texts", PlistValue::Array{"plain", "Grüße \U0001F600", std::string(40, 'x')}},
        {"data", PlistValue::Data{0, 1, 255}},
        {"date", Date::sinceReferenceDate(700000000)},
        {"nested", Dictionary{{"empty", PlistValue::Array{}}}},
    });
    auto binary = value.encodeBinary();
    auto xml = value.encodeXml();
    ASSERT_TRUE(binary && xml);
    plist_t fromBinary = nullptr;
    plist_t fromXml = nullptr;
    plist_from_bin(binary->data(), static_cast<uint32_t>(binary->size()), &fromBinary);
    plist_from_xml(xml->data(), static_cast<uint32_t>(xml->size()), &fromXml);
    // Ownership is taken before the next ASSERT, which returns on failure; a tree that did parse
    // is then still freed when the other did not.
    std::unique_ptr<void, LibplistDeleter> ownBinary(fromBinary), ownXml(fromXml);
    ASSERT_TRUE(fromBinary && fromXml);
    EXPECT_EQ(fromLibplist(fromBinary), value);
    EXPECT_EQ(fromLibplist(fromXml), value);
}

}  // namespace
}  // namespace kestrune
