#include "Platform/ArchiveTool.hpp"

#include "Platform/Files.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

class ArchiveToolTest : public ::testing::Test {
protected:
    ArchiveToolTest() {
        std::string pattern = (fs::temp_directory_path() / "kestrune-zip-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
    }
    ~ArchiveToolTest() override { fs::remove_all(root); }

    // A zip archive with one entry of the given name.
    void writeArchiveWithEntry(const fs::path& archivePath, const std::string& name) {
        archive* out = archive_write_new();
        archive_write_set_format_zip(out);
        archive_write_open_filename(out, archivePath.c_str());
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, 3);
        archive_write_header(out, entry);
        archive_write_data(out, "bad", 3);
        archive_entry_free(entry);
        archive_write_close(out);
        archive_write_free(out);
    }

    fs::path root;
    ZipArchiveTool tool;
};

TEST_F(ArchiveToolTest, ArchivesAFolderWithOrWithoutItsParentAndRestoresIt) {
    Files::createDirectory(root / "Module.lrplugin" / "Sub");
    Files::writeAtomically(root / "Module.lrplugin" / "Info.lua", "return {}\n");
    Files::writeAtomically(root / "Module.lrplugin" / "Sub" / ".hidden", "x");
    for (bool keepParent : {true, false}) {
        auto archive = root / (keepParent ? "kept.zip" : "flat.zip");
        std::vector<std::string> create{"-c", "-k", "--sequesterRsrc"};
        if (keepParent) create.push_back("--keepParent");
        create.insert(create.end(), {(root / "Module.lrplugin").string(), archive.string()});
        ASSERT_TRUE(tool.run(create).succeeded());
        auto out = root / (keepParent ? "kept" : "flat");
        ASSERT_TRUE(tool.run({"-x", "-k", archive.string(), out.string()}).succeeded());
        auto top = keepParent ? out / "Module.lrplugin" : out;
        EXPECT_EQ(Files::readRegularFile(top / "Info.lua", 100), "return {}\n");
        EXPECT_EQ(Files::readRegularFile(top / "Sub" / ".hidden", 100), "x");
    }
}

TEST_F(ArchiveToolTest, RefusesEntriesOutsideTheDestinationAndOtherForms) {
    for (const char* name : {"../escaped.txt", "inside/../../escaped.txt", "/tmp/kestrune-absolute-escape.txt"}) {
        auto archive = root / "evil.zip";
        writeArchiveWithEntry(archive, name);
        auto run = tool.run({"-x", "-k", archive.string(), (root / "out").string()});
        EXPECT_EQ(run.exitStatus, 1) << name;
        EXPECT_FALSE(fs::exists(root / "escaped.txt")) << name;
        EXPECT_FALSE(fs::exists("/tmp/kestrune-absolute-escape.txt")) << name;
    }
    EXPECT_EQ(tool.run({"-c", "-k", "--rsrc", "a", "b"}).exitStatus, 64);
    EXPECT_EQ(tool.run({"-x", "a"}).exitStatus, 64);
    EXPECT_EQ(tool.run({"-c", "-k", (root / "missing").string(), (root / "m.zip").string()}).exitStatus, 1);
    EXPECT_FALSE(fs::exists(root / "m.zip"));
    EXPECT_EQ(tool.run({"-x", "-k", (root / "missing.zip").string(), (root / "out2").string()}).exitStatus, 1);
}

}  // namespace
}  // namespace kestrune
