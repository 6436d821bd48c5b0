/*
 * Checks which files can be attached to a report and in what form they are sent. The policy tests
 * cover the limits, messages and size texts on attachments built in memory. The loader tests write
 * files into a folder under the simulated root, load them, and take the result apart with
 * attachment() or problem(). Text files come through byte for byte, while pictures are decoded,
 * turned upright, shrunk if needed and encoded again as JPEG. HEIC pictures also need the HEIF
 * module in the simulated bundle, which a test must link there before loading.
 */
#include "Kestrune/Support/HeifPictureModule.hpp"
#include "Kestrune/Support/ReportAttachment.hpp"
#include "Kestrune/Support/ReportAttachmentLoader.hpp"
#include "Kestrune/Support/ReportAttachmentPolicy.hpp"

#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/HeicPictures.hpp"
#include "Support/PlatformTest.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Problem = ReportAttachmentPolicy::Problem;

// The policy cases vary just the byte count, so name, type and content are fixed.
ReportAttachment sized(std::size_t bytes) { return {Uuid::random(), "f.txt", "text/plain", std::string(bytes, 'x')}; }

TEST(ReportAttachmentPolicyTest, ChecksTheCountThenTheFileThenTheTotal) {
    struct Case {
        const char* name;
        std::vector<std::size_t> listed;
        std::size_t adding;
        std::optional<Problem> problem;
    };
    // The limits are 3 files, 2,097,152 bytes for one file and twice that, 4,194,304, for the
    // list, and reaching a limit exactly is allowed. In the "past the total" case no single file
    // is too big, but 2,000,000 + 2,000,000 + 200,000 makes 4,200,000. A fourth file is refused
    // even at zero bytes, because the count is checked first.
    const std::vector<Case> cases{
        {"a first small file", {}, 10, std::nullopt},
        {"a fourth file, however small", {1, 1, 1}, 0, Problem::tooMany},
        {"exactly the file limit", {}, 2'097'152, std::nullopt},
        {"one byte past the file limit", {}, 2'097'153, Problem::tooLarge},
        {"exactly the total limit", {2'097'152}, 2'097'152, std::nullopt},
        {"past the total limit", {2'000'000, 2'000'000}, 200'000, Problem::tooLarge},
        {"too many wins over too large", {1, 1, 1}, 3'000'000, Problem::tooMany},
    };
    for (const auto& c : cases) {
        std::vector<ReportAttachment> list;
        for (auto bytes : c.listed) list.push_back(sized(bytes));
        EXPECT_EQ(ReportAttachmentPolicy::check(sized(c.adding), list), c.problem) << c.name;
    }
}

TEST(ReportAttachmentPolicyTest, MessagesAndChooserTypes) {
    EXPECT_EQ(ReportAttachmentPolicy::message(Problem::tooMany), "You can attach up to 3 files.");
    EXPECT_EQ(ReportAttachmentPolicy::message(Problem::unsupported),
              "Only pictures (PNG, JPEG, HEIC, TIFF) and text files (.txt, .log) can be attached.");
    EXPECT_EQ(ReportAttachmentPolicy::message(Problem::tooLarge),
              "That file is too large to send. Try a smaller picture or a shorter text.");
    EXPECT_EQ(ReportAttachmentPolicy::message(Problem::unreadable), "That file could not be read.");

    // Merging the extensions into one set leaves the grouping and order of the types free, yet a
    // missing or extra extension still fails.
    std::set<std::string> offered;
    for (const auto& type : ReportAttachmentPolicy::chooserTypes()) {
        EXPECT_FALSE(type.identifier.empty());
        offered.insert(type.extensions.begin(), type.extensions.end());
    }
    EXPECT_EQ(offered, (std::set<std::string>{"png", "jpg", "jpeg", "heic", "heif", "tif", "tiff", "txt", "log"}));
}

TEST(ReportAttachmentTest, SizeTextIsAFileStyleByteCount) {
    // Units are decimal: 204,800 bytes are 204.8 KB, shown as 205. Rounding can move a value up a
    // unit: 999,499 stays at 999 KB, but 999,500 would round to 1000 KB and so reads 1 MB.
    // Megabytes and gigabytes get one decimal, which is dropped when it is zero.
    const std::vector<std::pair<std::uint64_t, std::string>> cases{
        {0, "Zero KB"},       {1, "1 byte"},          {999, "999 bytes"},      {1000, "1 KB"},
        {204'800, "205 KB"},  {999'499, "999 KB"},    {999'500, "1 MB"},       {2'097'152, "2.1 MB"},
        {4'000'000, "4 MB"},  {1'500'000'000, "1.5 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(ReportAttachment::sizeText(bytes), text) << bytes;
}

class ReportAttachmentLoaderTest : public testing::PlatformTest {
protected:
    // Creating a folder that already exists is not an error, so tests can call this as often as
    // they like and get the same path.
    fs::path folder() {
        fs::path path = sim().root() / "chosen";
        fs::create_directories(path);
        return path;
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path path = folder() / name;
        EXPECT_TRUE(Files::writeAtomically(path, bytes));
        return path;
    }
    // Encodes into memory, so one picture can be written under any file name. The conversion to
    // std::string keeps zero bytes, which picture data contains.
    static std::string encoded(const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        EXPECT_TRUE(writer.write(image)) << format << writer.errorString().toStdString();
        return bytes.toStdString();
    }
    // Left half red, right half blue.
    static QImage halves(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // The painter is a temporary that is destroyed at the end of this statement, so painting
        // has finished before the image is returned.
        QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
        return image;
    }
    static QImage decoded(const ReportAttachment& attachment) {
        QImage image;
        // Looks at the JPEG signature first, because a picture passed on in its old format must
        // fail here. If decoding fails the image stays null, which callers notice by its size or
        // isNull().
        EXPECT_EQ(attachment.data.substr(0, 3), "\xFF\xD8\xFF");
        image.loadFromData(QByteArray::fromStdString(attachment.data), "jpeg");
        return image;
    }
    // For results that should have loaded. A refusal is recorded as a failure with its message,
    // and an empty attachment lets the test run on instead of throwing from std::get.
    static ReportAttachment attachment(const ReportAttachmentLoader::Result& result) {
        if (auto* problem = std::get_if<Problem>(&result)) {
            ADD_FAILURE() << "refused: " << ReportAttachmentPolicy::message(*problem);
            return {};
        }
        return std::get<ReportAttachment>(result);
    }
    // Nullopt means that the file was loaded, so a result compares directly with the expected
    // problem of a case.
    static std::optional<Problem> problem(const ReportAttachmentLoader::Result& result) {
        if (auto* found = std::get_if<Problem>(&result)) return *found;
        return std::nullopt;
    }
};

TEST_F(ReportAttachmentLoaderTest, TextFilesAreTakenByteForByteWhenUtf8WithoutZeroBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<Problem> problem;
    };
    // The text limit of 204,800 bytes is inclusive and far below the general file limit.
    // Extensions match in any case. The UTF-16 text needs its length of 6 because it contains zero
    // bytes. The PDF and the README hold plain text, so it is their names that get them refused.
    const std::vector<Case> cases{
        {"empty.txt", "", std::nullopt},
        {"limit.log", std::string(204'800, 'a'), std::nullopt},
        {"past.log", std::string(204'801, 'a'), Problem::tooLarge},
        {"Console.TXT", "Zeile mit \xC3\xA4\n", std::nullopt},
        {"Kestrune.Log", "line\r\nline\n", std::nullopt},
        {"utf16.txt", std::string("\xFF\xFEh\0i\0", 6), Problem::unsupported},
        {"latin1.txt", "Caf\xE9 na\xEFve", Problem::unsupported},
        {"report.pdf", "%PDF-1.7 text", Problem::unsupported},
        {"README", "plain text", Problem::unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = ReportAttachmentLoader::load(write(c.name, c.bytes));
        EXPECT_EQ(problem(result), c.problem);
        if (c.problem) continue;
        const auto loaded = attachment(result);
        EXPECT_EQ(loaded.name, c.name);
        EXPECT_EQ(loaded.mime, "text/plain");
        EXPECT_EQ(loaded.data, c.bytes);
    }
    // Loading one file twice gives two ids, so two attachments stay distinct even when name and
    // content are equal.
    auto first = ReportAttachmentLoader::load(folder() / "empty.txt");
    auto second = ReportAttachmentLoader::load(folder() / "empty.txt");
    EXPECT_NE(attachment(first).id, attachment(second).id);
}

TEST_F(ReportAttachmentLoaderTest, ATextFileIsNeverReadPastItsLimitAndOnlyRegularFilesAreRead) {
    // A huge sparse log: refused from its size, before any of it is read.
    fs::path huge = folder() / "huge.log";
    {
        int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // Sets the length to 8 GiB without writing any data. The off_t makes the shift happen in a
        // wide type, as 8 << 30 does not fit an int.
        ASSERT_EQ(::ftruncate(fd, off_t{8} << 30), 0);
        ::close(fd);
    }
    EXPECT_EQ(problem(ReportAttachmentLoader::load(huge)), Problem::tooLarge);
    // A pipe with no writer is not waited on.
    fs::path pipe = folder() / "pipe.log";
    // Opening a pipe for reading normally blocks until a writer appears, so a loader that opened
    // it like a file would hang this test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(problem(ReportAttachmentLoader::load(pipe)), Problem::unreadable);
    // The name ends in .txt so that it passes the check of the extension, and the refusal has to
    // come from its being a folder.
    fs::create_directory(folder() / "folder.txt");
    EXPECT_EQ(problem(ReportAttachmentLoader::load(folder() / "folder.txt")), Problem::unreadable);
    EXPECT_EQ(problem(ReportAttachmentLoader::load(folder() / "vanished.txt")), Problem::unreadable);
}

// A chosen link is read through its target, under the same checks as the target itself.
TEST_F(ReportAttachmentLoaderTest, ALinkedFileIsReadThroughItsTargetWithTheSameChecks) {
    write("target.txt", "through the link\n");
    write("past.txt", std::string(204'801, 'a'));
    write("shot.png", encoded(halves(32, 20), "png"));
    // The pipe and the folder have no extension of their own; the links to them do, so the type is
    // taken from the link's name.
    ASSERT_EQ(::mkfifo((folder() / "pipe").c_str(), 0600), 0);
    fs::create_directory(folder() / "folder");
    struct Case {
        const char* link;
        const char* target;
        std::optional<Problem> problem;
    };
    // The order matters: chain.txt points to linked.log, which the pass before has to create. It
    // shows that a link to a link is followed to the end.
    const std::vector<Case> cases{
        {"linked.log", "target.txt", std::nullopt},
        {"chain.txt", "linked.log", std::nullopt},
        {"picture.png", "shot.png", std::nullopt},
        {"large.log", "past.txt", Problem::tooLarge},
        {"pipe.log", "pipe", Problem::unreadable},
        {"folder.txt", "folder", Problem::unreadable},
        {"dangling.txt", "missing.txt", Problem::unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // The target is a bare name, which the system resolves against the folder that holds the
        // link, not the working directory.
        fs::create_symlink(c.target, folder() / c.link);
        auto result = ReportAttachmentLoader::load(folder() / c.link);
        EXPECT_EQ(problem(result), c.problem);
        // A picture is converted, so neither its name nor its bytes would match the text checks
        // below.
        if (c.problem || std::string(c.link) == "picture.png") continue;
        const auto loaded = attachment(result);
        EXPECT_EQ(loaded.name, c.link) << "named as the person chose it";
        EXPECT_EQ(loaded.data, "through the link\n");
    }
}

TEST_F(ReportAttachmentLoaderTest, PicturesBecomeBoundedJpegsNamedAfterThem) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* sentName;
        QSize size;
    };
    // The longer side is limited to 2000 pixels and the shape is kept: 6000 × 4000 is divided by 3
    // to give 2000 × 1333, and 1500 × 3000 becomes 1000 × 2000. Smaller pictures are not enlarged.
    // Just the last extension is replaced, so "shot.final.png" keeps its inner dot.
    const std::vector<Case> cases{
        {"shot.final.png", encoded(halves(320, 200), "png"), "shot.final.jpg", {320, 200}},
        {"huge.JPG", encoded(halves(6000, 4000), "jpeg"), "huge.jpg", {2000, 1333}},
        {"tall.tiff", encoded(halves(1500, 3000), "tiff"), "tall.jpg", {1000, 2000}},
        {"scan.tif", encoded(halves(64, 48), "tiff"), "scan.jpg", {64, 48}},
        {"photo.jpeg", encoded(halves(2000, 10), "jpeg"), "photo.jpg", {2000, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = attachment(ReportAttachmentLoader::load(write(c.name, c.bytes)));
        EXPECT_EQ(loaded.name, c.sentName);
        EXPECT_EQ(loaded.mime, "image/jpeg");
        QImage image = decoded(loaded);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        // Still the same picture: red on the left, blue on the right.
        EXPECT_GT(QColor(image.pixel(2, image.height() / 2)).red(), 200);
        // JPEG is lossy, so the colours are tested against a threshold and not for equality. The
        // samples lie close to the side edges, well away from the boundary between the halves.
        EXPECT_GT(QColor(image.pixel(image.width() - 3, image.height() / 2)).blue(), 200);
    }
}

TEST_F(ReportAttachmentLoaderTest, PicturesAreUprightAndCarryNoMetadata) {
    // A JPEG of 40 × 20 (red left, blue right) whose Exif orientation says: turn it a quarter clockwise.
    std::string jpeg = encoded(halves(40, 20), "jpeg");
    // The segment contains zero bytes, so its length of 36 is passed; without it the string would
    // end at the first zero.
    const std::string exif("\xFF\xE1\x00\x22"
                           "Exif\0\0"
                           "II*\0\x08\0\0\0"
                           "\x01\0"
                           "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"
                           "\0\0\0\0",
                           36);
    // Offset 2 is right behind the two-byte marker that starts a JPEG, where a metadata segment
    // may stand.
    jpeg.insert(2, exif);
    // Confirms that Qt itself sees the rotation in the prepared file. Without this, a malformed
    // segment would look like a fault of the loader.
    ASSERT_EQ(QImageReader(QString::fromStdString(write("probe.jpg", jpeg).string())).transformation(),
              QImageIOHandler::TransformationRotate90);
    const auto turned = attachment(ReportAttachmentLoader::load(folder() / "probe.jpg"));
    QImage upright = decoded(turned);
    // A quarter turn swaps the sides, so 40 × 20 becomes 20 × 40.
    ASSERT_EQ(upright.size(), QSize(20, 40));
    EXPECT_GT(QColor(upright.pixel(10, 3)).red(), 200);   // the left half is now on top
    EXPECT_GT(QColor(upright.pixel(10, 36)).blue(), 200);
    EXPECT_EQ(turned.data.find("Exif"), std::string::npos);

    // Texts of a PNG (a name, a place) do not travel.
    QImage tagged = halves(60, 40);
    tagged.setText("Location", "Secret Garden 12");
    tagged.setText("Author", "Jane Private");
    const auto clean = attachment(ReportAttachmentLoader::load(write("tagged.png", encoded(tagged, "png"))));
    // The field names are searched for as well as their values, and "tagged" shows that the name
    // of the source file is not written into the picture either.
    for (const char* text : {"Secret Garden", "Jane Private", "Location", "Author", "tagged"}) {
        EXPECT_EQ(clean.data.find(text), std::string::npos) << text;
    }
    // Transparent pixels fall on white.
    QImage clear(30, 30, QImage::Format_ARGB32);
    // Transparent in Qt is black with zero alpha, so merely dropping the alpha channel would give
    // a black picture and fail the lightness check.
    clear.fill(Qt::transparent);
    QImage flattened = decoded(attachment(ReportAttachmentLoader::load(write("clear.png", encoded(clear, "png")))));
    EXPECT_GT(QColor(flattened.pixel(15, 15)).lightness(), 245);
}

TEST_F(ReportAttachmentLoaderTest, HeicPicturesAreReadThroughTheBundlesHeifModule) {
    // The simulated bundle holds the module the build made.
    const fs::path module = Platform::current().mainBundle.plugInPath(HeifPictureModule::kModuleName);
    // A symlink does not create the folders above it, so they are made first.
    fs::create_directories(module.parent_path());
    fs::create_symlink(Bundle(testing::builtBundle()).plugInPath(HeifPictureModule::kModuleName), module);
    // A 96 × 64 HEIC made here with libheif's encoder: red left, blue right.
    const fs::path heic = folder() / "IMG_0042.HEIC";
    // Stops the test if the sample cannot be written, since the checks below would then say
    // nothing about the loader.
    ASSERT_TRUE(testing::writeHalvesHeic(heic, 96, 64));

    const auto loaded = attachment(ReportAttachmentLoader::load(heic));
    EXPECT_EQ(loaded.name, "IMG_0042.jpg");
    EXPECT_EQ(loaded.mime, "image/jpeg");
    QImage picture = decoded(loaded);
    ASSERT_EQ(picture.size(), QSize(96, 64));
    EXPECT_GT(QColor(picture.pixel(10, 32)).red(), 180);
    EXPECT_GT(QColor(picture.pixel(85, 32)).blue(), 180);

    // The same bytes under the other extension, and bytes that are no HEIF at all.
    fs::copy_file(heic, folder() / "copy.heif");
    EXPECT_EQ(attachment(ReportAttachmentLoader::load(folder() / "copy.heif")).name, "copy.jpg");
    // The module is present here, so this refusal comes from the content and not from a missing
    // decoder.
    EXPECT_EQ(problem(ReportAttachmentLoader::load(write("fake.heic", "not a picture"))), Problem::unreadable);
}

// A bundle without its HEIF module reads no HEIC picture, and says why in the log.
TEST_F(ReportAttachmentLoaderTest, WithoutTheHeifModuleAHeicPictureIsUnreadable) {
    // This test links no module into the bundle, so the content of the file does not matter. The
    // person sees the same problem as for a damaged picture, which is why the log has to tell the
    // two apart.
    EXPECT_EQ(problem(ReportAttachmentLoader::load(write("IMG_0043.heic", "bytes the module never sees"))),
              Problem::unreadable);
    bool explained = false;
    for (const auto& record : sim().logRecords()) {
        if (record.message.find("HEIF pictures cannot be read") != std::string::npos) explained = true;
    }
    EXPECT_TRUE(explained);
}

TEST_F(ReportAttachmentLoaderTest, PicturesThatCannotBeReadAreUnreadable) {
    // The extension makes this a picture, so bad content counts as unreadable. For a text file,
    // bad content gives unsupported instead.
    EXPECT_EQ(problem(ReportAttachmentLoader::load(write("notes.png", "these are words, not pixels"))), Problem::unreadable);
    // Keeps the first 40 bytes of a real JPEG, so the signature is intact but the picture is not.
    EXPECT_EQ(problem(ReportAttachmentLoader::load(write("cut.jpg", encoded(halves(64, 64), "jpeg").substr(0, 40)))),
              Problem::unreadable);
    EXPECT_EQ(problem(ReportAttachmentLoader::load(folder() / "vanished.png")), Problem::unreadable);
    fs::path pipe = folder() / "pipe.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(problem(ReportAttachmentLoader::load(pipe)), Problem::unreadable);
    // The picture itself is readable; it is the second argument of 0 that leads to nullopt here.
    EXPECT_EQ(ReportAttachmentLoader::shrunkJPEG(write("fine.png", encoded(halves(8, 8), "png")), 0, 0.72), std::nullopt);
}

}  // namespace
}  // namespace kestrune
