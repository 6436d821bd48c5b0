#include "Kestrune/Interface/ViewFonts.hpp"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kInheritedFolder = "KESTRUNE_TEST_TMPDIR";

// Every test program writes only below a temporary folder of its own (the system's temporary
// folder points there), removed when the program ends, whatever its tests left or however they
// failed. Child processes (death tests re-run the program) inherit the folder and leave its
// removal to the parent.
class TemporaryFolder {
public:
    TemporaryFolder() {
        if (const char* inherited = std::getenv(kInheritedFolder); inherited && *inherited) {
            setenv("TMPDIR", inherited, 1);
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrune-tests-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
        setenv(kInheritedFolder, pattern.c_str(), 1);
        setenv("TMPDIR", pattern.c_str(), 1);
    }
    ~TemporaryFolder() {
        if (path_.empty()) return;
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    std::filesystem::path path_;
};

}  // namespace

int main(int argc, char** argv) {
    TemporaryFolder temporary;
    // Widgets are tested offscreen unless a display was asked for.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int status = 0;
    {
        QApplication application(argc, argv);
        // Every widget draws in the views' font, as in the application.
        kestrune::ViewFonts::useForApplication();
        testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
