/*
 * Checks how SyncExclusionCatalog turns tab-separated text into options, indexes them by id,
 * parent and section, and computes with sets of excluded ids. Most tests pass text straight to the
 * constructor; the file tests go through load(), which answers with an empty catalog when it
 * refuses a file. The last test reads the shared catalog from the built bundle and checks the ids,
 * sections and two-level tree in it.
 */
#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Support/BuildPaths.hpp"

#include "Support/PlatformTest.hpp"

#include "Platform/Files.hpp"

namespace kestrune {
namespace {

using IDs = SyncExclusionCatalog::IDs;

// A root P with children a and b, a root Q without children, and a child c of a root in
// another section.
constexpr const char* kSmall =
    "# section\tid\tparent\ttitle\tadobeKey\tfields\n"
    "Basic\tP\t\tGroup P\tkeyP\tpa*,pb*\n"
    "Basic\ta\tP\tA\tkeyA\tpa*\n"
    "Basic\tb\tP\tB\t\tpb*\n"
    "Curve\tQ\t\tQ\tkeyQ\tToneCurve*\n"
    "Masks\tR\t\tR\tkeyR\t\n"
    "Masks\tc\tR\tC\t\tMask*\n";

// Keeps order and repeats, so comparing the result with a list also checks file order and
// duplicate rows.
std::vector<std::string> optionIDs(const std::vector<SyncExclusionCatalog::Option>& options) {
    std::vector<std::string> list;
    for (const auto& option : options) list.push_back(option.id);
    return list;
}

TEST(SyncExclusionCatalogTest, ReadsRowsOfExactlySixTabColumns) {
    // Five tabs make six columns, and empty columns count. The untitled row therefore passes with
    // nothing between its tabs, while a blank line has a single column and is skipped.
    const std::string rows =
        "Basic\tx\t\tX\t\tf\n"
        " #Basic\ty\t\tY\t\tf\n"        // a blank before "#": not a comment
        "#Basic\tz\t\tZ\t\tf\n"         // a comment
        " # not a row\n"                 // not a comment, not six columns either
        "Basic\tfive\t\tFive\t\n"        // five columns
        "Basic\tseven\t\tSeven\t\tf\tg\n"  // seven
        "Basic\tuntitled\t\t\t\tf\n"     // an empty title is a row
        "\n\n"
        "Basic \t spaced \t\t T \t\t a , b\n";  // nothing trimmed
    SyncExclusionCatalog catalog(rows);
    EXPECT_EQ(optionIDs(catalog.options()), (std::vector<std::string>{"x", "y", "untitled", " spaced "}));
    EXPECT_EQ(catalog.byID().at("y").section, " #Basic");
    const auto& spaced = catalog.byID().at(" spaced ");
    EXPECT_EQ(spaced.section, "Basic ");
    EXPECT_EQ(spaced.title, " T ");
    // The fields column is split at commas only, so the blanks around them stay part of the
    // patterns.
    EXPECT_EQ(spaced.fields, (std::vector<std::string>{" a ", " b"}));
}

TEST(SyncExclusionCatalogTest, EveryLineBreakSplitsAndCrLfIsOne) {
    const std::string lf = "Basic\ta\t\tA\t\tf\nBasic\tb\t\tB\t\tf\n";
    // The multi-byte entries are the UTF-8 forms of U+0085, U+2028 and U+2029. The last entry
    // doubles the break, which leaves an empty line between the rows that must not become an
    // option.
    for (const std::string& breakText :
         {std::string("\r\n"), std::string("\r"), std::string("\v"), std::string("\f"), std::string("\xC2\x85"),
          std::string("\xE2\x80\xA8"), std::string("\xE2\x80\xA9"), std::string("\r\n\r\n")}) {
        std::string text = "Basic\ta\t\tA\t\tf" + breakText + "Basic\tb\t\tB\t\tf" + breakText;
        SyncExclusionCatalog catalog(text);
        EXPECT_EQ(catalog.options(), SyncExclusionCatalog(lf).options()) << "break of " << breakText.size() << " bytes";
    }
}

TEST(SyncExclusionCatalogTest, BuildsItsTablesFromFileOrder) {
    // The extra row repeats the id Q. The lists keep both rows, while ids() holds Q once and
    // byID() keeps the first.
    SyncExclusionCatalog catalog(std::string(kSmall) + "Curve\tQ\t\tSecond Q\t\tx\n");
    EXPECT_EQ(optionIDs(catalog.options()), (std::vector<std::string>{"P", "a", "b", "Q", "R", "c", "Q"}));
    EXPECT_EQ(optionIDs(catalog.roots()), (std::vector<std::string>{"P", "Q", "R", "Q"}));
    EXPECT_EQ(catalog.ids(), (IDs{"P", "a", "b", "Q", "R", "c"}));
    EXPECT_EQ(catalog.byID().at("Q").title, "Q") << "the first row of an id wins";
    EXPECT_EQ(optionIDs(catalog.rootsBySection().at("Curve")), (std::vector<std::string>{"Q", "Q"}));
    EXPECT_EQ(optionIDs(catalog.byParent().at("P")), (std::vector<std::string>{"a", "b"}));
    // P and R are left out because they have children; only rows without children can be selected,
    // whether they are roots like Q or not.
    EXPECT_EQ(catalog.selectableIDs(), (IDs{"a", "b", "Q", "c"}));
    // An empty fields column gives one empty pattern, not an empty list. That pattern matches only
    // the empty key.
    EXPECT_EQ(catalog.byID().at("R").fields, (std::vector<std::string>{""}));
}

TEST(SyncExclusionCatalogTest, SetOperations) {
    SyncExclusionCatalog catalog(kSmall);
    struct Case {
        IDs given, normalized, expanded;
    };
    // normalized() folds a complete set of children into their parent, lets a given parent absorb
    // its children and drops unknown ids: {a, b} becomes {P}, and {c} becomes {R} because c is R's
    // only child. expanded() goes the other way, replacing a parent by its children, but it keeps
    // the unknown "ghost".
    const Case cases[] = {
        {{"a", "b"}, {"P"}, {"a", "b"}},
        {{"P", "a"}, {"P"}, {"a", "b", "a"}},
        {{"a"}, {"a"}, {"a"}},
        {{"P"}, {"P"}, {"a", "b"}},
        {{"ghost", "Q"}, {"Q"}, {"ghost", "Q"}},
        {{"c"}, {"R"}, {"c"}},
        {{"R"}, {"R"}, {"c"}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(catalog.normalized(c.given), c.normalized);
        EXPECT_EQ(catalog.expanded(c.given), c.expanded);
    }
    // The result is the selectable ids less the expanded exclusions: {a, b, Q, c} without P's
    // children a and b leaves {Q, c}.
    EXPECT_EQ(catalog.included({"P"}), (IDs{"Q", "c"}));
    EXPECT_EQ(catalog.included({}), catalog.selectableIDs());
    EXPECT_EQ(catalog.included({"a", "Q"}), (IDs{"b", "c"}));

    // A row whose parent the catalog lacks stays itself: the parent's id would be dropped as
    // unknown at the next load, and the exclusion with it.
    SyncExclusionCatalog orphaned(std::string(kSmall) + "Basic\td\tZ\tD\t\td*\n");
    EXPECT_EQ(orphaned.normalized({"d"}), (IDs{"d"}));
    // Normalizing a second time must change nothing, so a stored set stays the same however often
    // it is loaded and normalized.
    EXPECT_EQ(orphaned.normalized(orphaned.normalized({"d"})), (IDs{"d"}));
}

TEST(SyncExclusionCatalogTest, PatternsMatchPrefixesSuffixesAndWholeKeys) {
    auto option = [](std::vector<std::string> fields) {
        SyncExclusionCatalog::Option o;
        o.fields = std::move(fields);
        return o;
    };
    struct Case {
        std::vector<std::string> fields;
        const char* key;
        bool matches;
    };
    // A trailing "*" makes a prefix pattern, a leading one a suffix pattern, and without either
    // the whole key must be equal. Case counts, the star may stand for nothing, and one matching
    // field is enough: "Temperature" fails "Tint" but passes "Temp*".
    const Case cases[] = {
        {{"Crop*"}, "Crop", true},
        {{"Crop*"}, "CropTop", true},
        {{"Crop*"}, "HasCrop", false},
        {{"Crop*"}, "crop", false},
        {{"*Amount"}, "Amount", true},
        {{"*Amount"}, "GrainAmount", true},
        {{"*Amount"}, "AmountX", false},
        {{"Exposure2012"}, "Exposure2012", true},
        {{"Exposure2012"}, "Exposure20121", false},
        {{"*"}, "anything", true},
        {{"*"}, "", true},
        {{"*Look*"}, "*LookName", true},   // a prefix pattern whose prefix begins with "*"
        {{"*Look*"}, "LookName", false},
        {{""}, "", true},
        {{""}, "Exposure", false},
        {{"Tint", "Temp*"}, "Temperature", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(option(c.fields).matches(c.key), c.matches) << c.fields.front() << " / " << c.key;
    }
}

// Unknown ids are dropped by normalized(), and included() has no selectable rows to start from, so
// both stay empty whatever they are given.
TEST(SyncExclusionCatalogTest, AnEmptyCatalogIncludesAndNormalizesNothing) {
    SyncExclusionCatalog empty("");
    EXPECT_TRUE(empty.options().empty());
    EXPECT_TRUE(empty.included({}).empty());
    EXPECT_TRUE(empty.included({"crop"}).empty());
    EXPECT_TRUE(empty.normalized({"crop", "transform"}).empty());
}

// Needs a suite name of its own, because GoogleTest does not let TEST and TEST_F share one.
class SyncExclusionCatalogFileTest : public testing::PlatformTest {};

TEST_F(SyncExclusionCatalogFileTest, UnreadableFilesGiveTheEmptyCatalog) {
    auto folder = sim().root() / "catalogs";
    Files::createDirectory(folder);
    const std::string row = "Basic\ta\t\tA\t\tf\n";
    // Serves as the control: this row loads from a plain file, so the oversized file and the link
    // below, which hold the same row, can only fail for what they are.
    ASSERT_TRUE(Files::writeAtomically(folder / "good.lua", row));
    EXPECT_EQ(SyncExclusionCatalog::load(folder / "good.lua").options().size(), 1u);

    // The byte E9 is "é" in Latin-1 but is not valid UTF-8 here. The row is otherwise well formed,
    // with six columns.
    ASSERT_TRUE(Files::writeAtomically(folder / "latin1.lua", "Basic\t\xE9t\xE9\t\tA\t\tf\n"));
    std::string large = row;
    while (large.size() <= SyncExclusionCatalog::kMaximumFileSize) large += row;
    ASSERT_TRUE(Files::writeAtomically(folder / "large.lua", large));
    Files::createDirectory(folder / "folder.lua");
    // The link leads to the file that loaded above, so an empty result shows that load() does not
    // follow it.
    std::filesystem::create_symlink(folder / "good.lua", folder / "link.lua");
    for (const char* name : {"latin1.lua", "large.lua", "folder.lua", "link.lua", "missing.lua"}) {
        EXPECT_TRUE(SyncExclusionCatalog::load(folder / name).options().empty()) << name;
    }
}

TEST_F(SyncExclusionCatalogFileTest, NoLineCrashesIt) {
    // Odd bytes, lone separators and huge columns: each is a row or is skipped.
    std::string text = "\t\t\t\t\t\n\t\n#\n\xFF\xFE\t\t\t\t\t\n" + std::string(70000, 'x') + "\t\t\t\t\t*\n\r\r\n,,,\t";
    // Three lines have six columns: the one of tabs alone, the one starting with FF FE and the one
    // with 70000 letters. All three have an empty id, so byID() holds them under a single key. The
    // constructor takes the invalid UTF-8 that load() turns away.
    SyncExclusionCatalog catalog(text);
    EXPECT_EQ(catalog.options().size(), 3u);
    EXPECT_TRUE(catalog.byID().count(""));
    EXPECT_TRUE(catalog.options()[2].matches("any"));
}

// The catalog the application ships: the ids and sections the rest of the system relies on.
class BundledSyncExclusionCatalogTest : public testing::PlatformTest {
protected:
    BundledSyncExclusionCatalogTest() : PlatformTest(options()) {}
    // Has to be static, since the constructor calls it to build the base class argument, before
    // the fixture itself exists.
    static SimulatedPlatform::Options options() {
        SimulatedPlatform::Options o;
        o.bundle = kestrune::testing::builtBundle();
        return o;
    }
};

TEST_F(BundledSyncExclusionCatalogTest, HoldsTheIdsTheSyncRequestsNameInTheEditorsSections) {
    const auto& catalog = SyncExclusionCatalog::shared();
    // An unreadable catalog file would give an empty catalog, and the loop over the options below
    // would then pass without checking a row.
    ASSERT_FALSE(catalog.options().empty());
    for (const char* root : {"transform", "crop", "remove", "masks"}) {
        // at() throws for an unknown id, so presence is asserted first to get a failure that names
        // the root.
        ASSERT_TRUE(catalog.byID().count(root)) << root;
        EXPECT_TRUE(catalog.byID().at(root).parent.empty()) << root << " is a root";
        EXPECT_FALSE(catalog.byID().at(root).adobeKey.empty()) << root;
    }
    for (const char* id : {"cropRectangle", "manualRemove", "profile", "curve", "lensDistortion", "enhance", "mixer"}) {
        EXPECT_TRUE(catalog.ids().count(id)) << id;
    }
    // Sections are compared exactly as the file spells them, blanks included. Each row's section
    // must be listed here, so a new section in the catalog needs an entry in this set too.
    const std::set<std::string> sections = {"Treatment & Profile", "Basic", "Curve", "Color Mixer", "Color Grading",
                                            "Detail", "Lens Corrections", "Transform", "Lens Blur", "Effects",
                                            "Remove", "Crop", "Process Version", "Calibration",
                                            "High Dynamic Range", "Masks"};
    std::set<std::string> ids;
    for (const auto& option : catalog.options()) {
        EXPECT_TRUE(sections.count(option.section)) << option.section;
        // insert() reports false for an id already seen. The check walks options() because byID()
        // keeps only the first row and would hide a repeat.
        EXPECT_TRUE(ids.insert(option.id).second) << "repeated id " << option.id;
        EXPECT_FALSE(option.title.empty()) << option.id;
        if (option.parent.empty()) continue;
        // Two levels only: a child's parent is a root of the same section.
        ASSERT_TRUE(catalog.byID().count(option.parent)) << option.id;
        EXPECT_TRUE(catalog.byID().at(option.parent).parent.empty()) << option.id;
        EXPECT_EQ(catalog.byID().at(option.parent).section, option.section) << option.id;
    }
    // Setting keys of recorded edits find their rows.
    EXPECT_TRUE(catalog.byID().at("masks").matches("MaskGroupBasedCorrections"));
    EXPECT_TRUE(catalog.byID().at("cropRectangle").matches("CropTop"));
    EXPECT_TRUE(catalog.byID().at("curve").matches("ToneCurvePV2012Red"));
    EXPECT_FALSE(catalog.byID().at("curve").matches("Exposure2012"));
}

}  // namespace
}  // namespace kestrune
