// scripts/check-layers, run on the project and on small trees that break its rules.
#include "Support/BuildPaths.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace kestrune::testing {
namespace {

// A status of -1 means the check could not be started or was ended by a signal. The tests expect 0
// or 1, so neither can pass for a result.
struct Outcome {
    int status = -1;
    std::string output;
};

// Runs the check on the project below `root` and collects what it printed.
Outcome runCheck(const std::filesystem::path& root) {
    // The single quotes keep a path with spaces as one argument. Joining stderr to stdout matters
    // because popen reads stdout alone: a Python error message would otherwise be missing from
    // `output`.
    const std::string command = std::string("python3 '") + sourceFolder() + "/scripts/check-layers' --root '" +
                                root.string() + "' 2>&1";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    // fgets stores at most 511 characters and a terminator, so a longer line arrives in pieces
    // that the loop joins again.
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe)) outcome.output += chunk.data();
    // pclose waits for the command and returns a wait status, not the exit code: on Linux an exit
    // with 1 arrives as 256, which WEXITSTATUS turns back into 1.
    const int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// A project of three folder libraries: Base below Middle below Top, each linking the one below.
class LayerTree {
public:
    // Besides the three libraries, the tree holds things the check has to accept silently: a
    // commented-out declaration, one spread over several lines, an include that names no file of
    // the tree, and a folder that no library declares.
    LayerTree() : folder_("layer-check") {
        write("Sources/CMakeLists.txt",
              "kestrune_library(Base Base DEPENDS Qt6::Core)\n"
              "add_subdirectory(Middle)\n"
              "# kestrune_library(Commented Nowhere)\n"
              "kestrune_library(Top Top\n  EXCLUDE \"main\\\\.cpp$\"\n  DEPENDS Middle Qt6::Widgets)\n");
        write("Sources/Middle/CMakeLists.txt", "kestrune_library(Middle . DEPENDS Base)\n");
        write("Sources/Base/Word.hpp", "#pragma once\n#include <string>\n");
        write("Sources/Middle/Model.hpp", "#pragma once\n#include \"Base/Word.hpp\"\n#include \"Model.hpp\"\n");
        write("Sources/Top/View.cpp", "#include \"Top/View.hpp\"\n#include \"Middle/Model.hpp\"\n");
        write("Sources/Top/View.hpp", "#pragma once\n#include <QWidget>\n#include \"missing/Elsewhere.hpp\"\n");
        write("Sources/Tools/Tool.cpp", "#include \"Top/View.hpp\"\n");
    }

    // Replaces the whole file and makes its folders. The stream is a temporary, closed at the end
    // of the statement, so the text is on disk before the check runs.
    void write(const std::string& relative, const std::string& text) const {
        const auto path = folder_.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Makes no folders: in a missing one the stream fails to open and the text is lost without an
    // error.
    void append(const std::string& relative, const std::string& text) const {
        std::ofstream(folder_.path() / relative, std::ios::app) << text;
    }
    const std::filesystem::path& root() const { return folder_.path(); }

private:
    TemporaryFolder folder_;
};

TEST(LayerCheckTest, TheProjectsIncludesKeepToItsLibrariesLinks) {
    const Outcome outcome = runCheck(sourceFolder());
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output, "");
}

// The starting point of the breach cases: since the unchanged tree passes, what they report comes
// from their own change.
TEST(LayerCheckTest, ATreeWhoseIncludesFollowTheLinksPasses) {
    LayerTree tree;
    const Outcome outcome = runCheck(tree.root());
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output, "");
}

TEST(LayerCheckTest, EachBreachFailsAndIsNamed) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> appended;  // file -> text appended to it (a CMake file: its text)
        std::vector<std::string> expected;            // parts of the output
    };
    const std::vector<Case> cases{
        {"an include of the layer above",
         {{"Sources/Base/Word.hpp", "#include \"Middle/Model.hpp\"\n"}},
         {"Sources/Base/Word.hpp:3: includes Middle/Model.hpp, but Base (Base/) does not link Middle (Middle/)"}},
        {"an include two layers down, past the one linked",
         {{"Sources/Top/View.cpp", "\n#include \"Base/Word.hpp\"\n"}},
         {"Sources/Top/View.cpp:4: includes Base/Word.hpp, but Top (Top/) does not link Base (Base/)"}},
        {"an include beside the file that reaches another folder",
         {{"Sources/Middle/Model.hpp", "#include \"../Top/View.hpp\"\n"}},
         {"Sources/Middle/Model.hpp:4: includes Top/View.hpp, but Middle (Middle/) does not link Top (Top/)"}},
        {"a link that no include uses",
         {{"Sources/Middle/Spare/CMakeLists.txt", "kestrune_library(Spare . DEPENDS Base)\n"},
          {"Sources/Middle/Spare/Unit.cpp", "#include <string>\n"}},
         {"Spare (Middle/Spare/) links Base, which none of its files includes"}},
        {"links that run in a circle",
         {{"Sources/Middle/CMakeLists.txt", "kestrune_library(Middle . DEPENDS Base Top)\n"},
          {"Sources/Middle/Model.hpp", "#include \"Top/View.hpp\"\n"}},
         {"the links run in a circle: Middle -> Top -> Middle"}},
        {"two libraries of one folder",
         {{"Sources/Base/CMakeLists.txt", "kestrune_library(Again . DEPENDS Qt6::Core)\n"}},
         {"Again and Base are both the library of Base/"}},
    };
    // A new tree for each case keeps one breach from showing up in the next.
    for (const auto& c : cases) {
        LayerTree tree;
        // The map goes through its paths in sorted order. The Spare case needs this: its
        // CMakeLists.txt comes before Unit.cpp, and writing it makes the folder that append relies
        // on.
        for (const auto& [file, text] : c.appended) {
            // A CMake file is replaced, so the circle case changes Middle's links instead of
            // declaring Middle a second time.
            if (file.ends_with("CMakeLists.txt")) {
                tree.write(file, text);
            } else {
                tree.append(file, text);
            }
        }
        const Outcome outcome = runCheck(tree.root());
        // An uncaught Python exception also exits with 1, so only the texts searched for below
        // show that the breach itself was found.
        EXPECT_EQ(outcome.status, 1) << c.what << "\n" << outcome.output;
        for (const auto& part : c.expected) {
            EXPECT_NE(outcome.output.find(part), std::string::npos) << c.what << ": no \"" << part << "\" in\n" << outcome.output;
        }
    }
}

}  // namespace
}  // namespace kestrune::testing
