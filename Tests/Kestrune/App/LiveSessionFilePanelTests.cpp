#include "LiveSession/LiveSessionViews.hpp"

#include "Kestrune/Support/ReportAttachmentPolicy.hpp"

#include "Platform/Platform.hpp"
#include "Support/PlatformTest.hpp"

#include <QApplication>
#include <QFileDialog>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>

namespace kestrune {
namespace {

class LiveSessionFilePanelTest : public testing::PlatformTest {
protected:
    QFileDialog* shownDialog() {
        QApplication::processEvents();
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
        }
        return nullptr;
    }
    std::filesystem::path documents() { return Platform::current().home.home / "Documents"; }
};

// The session's open and save panels name each type as the system describes it (a type it does not
// describe by its extensions), start in the home's Documents folder and answer the caller once.
TEST_F(LiveSessionFilePanelTest, PanelsNameTheTypesAndStartInDocuments) {
    LiveSessionViews views(sim().mac());
    std::optional<std::optional<std::filesystem::path>> saved;
    SavePanelOptions save;
    save.suggestedName = "Kestrune problem report.json";
    save.allowedContentTypes = {FileContentType{"public.json", {"json"}}};
    platform().filePanels.beginSave(save, [&](std::optional<std::filesystem::path> chosen) { saved = chosen; });
    QFileDialog* dialog = shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"JSON (*.json)"});
    EXPECT_EQ(std::filesystem::path(dialog->directory().absolutePath().toStdString()), documents());
    EXPECT_TRUE(std::filesystem::is_directory(documents()));
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    EXPECT_EQ(std::filesystem::path(dialog->selectedFiles().front().toStdString()).filename(), "Kestrune problem report.json");
    dialog->reject();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(*saved);

    std::optional<std::vector<std::filesystem::path>> opened;
    OpenPanelOptions open;
    open.allowedContentTypes = {FileContentType::propertyList(), FileContentType{"public.png", {"png"}},
                                FileContentType{"com.kestrune.keyboard-preset", {"kestrunepreset"}}};
    platform().filePanels.beginOpen(open, [&](std::vector<std::filesystem::path> chosen) { opened = chosen; });
    dialog = shownDialog();
    ASSERT_TRUE(dialog);
    // Every allowed type shows at first, as an open panel shows them; each type on its own after.
    EXPECT_EQ(dialog->nameFilters().join(" | ").toStdString(),
              "All allowed files (*.plist *.png *.kestrunepreset) | Property List (*.plist) | PNG image (*.png) | "
              "KESTRUNEPRESET file (*.kestrunepreset)");
    EXPECT_EQ(dialog->selectedNameFilter(), dialog->nameFilters().front());
    EXPECT_EQ(std::filesystem::path(dialog->directory().absolutePath().toStdString()), documents());
    dialog->reject();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->empty());
}

// The report's attachment panel shows every picture and text file the report takes at once: the
// first filter holds each extension of both sets, and a type named by two extensions is one entry.
TEST_F(LiveSessionFilePanelTest, TheAttachmentPanelShowsEveryFileTheReportTakesAtFirst) {
    LiveSessionViews views(sim().mac());
    OpenPanelOptions open;
    open.allowsMultipleSelection = true;
    open.allowedContentTypes = ReportAttachmentPolicy::chooserTypes();
    platform().filePanels.beginOpen(open, [](std::vector<std::filesystem::path>) {});
    QFileDialog* dialog = shownDialog();
    ASSERT_TRUE(dialog);
    ASSERT_FALSE(dialog->nameFilters().isEmpty());
    const QString first = dialog->selectedNameFilter();
    EXPECT_EQ(first, dialog->nameFilters().front());
    std::set<std::string> extensions(ReportAttachmentPolicy::pictureExtensions().begin(),
                                     ReportAttachmentPolicy::pictureExtensions().end());
    extensions.insert(ReportAttachmentPolicy::textExtensions().begin(), ReportAttachmentPolicy::textExtensions().end());
    std::set<std::string> shown;
    for (const QString& pattern : first.section('(', 1).chopped(1).split(' ')) shown.insert(pattern.mid(2).toStdString());
    EXPECT_EQ(shown, extensions) << first.toStdString();
    EXPECT_TRUE(dialog->nameFilters().contains("JPEG image (*.jpg *.jpeg)")) << dialog->nameFilters().join(" | ").toStdString();
    dialog->reject();
}

// A panel comes up over the window the user works in, not where the window system puts new windows.
TEST_F(LiveSessionFilePanelTest, APanelComesUpCentredOverTheActiveWindow) {
    LiveSessionViews views(sim().mac());
    QWidget settings;
    settings.setGeometry(300, 200, 700, 526);
    settings.show();
    QApplication::setActiveWindow(&settings);
    SavePanelOptions save;
    save.suggestedName = "Kestrune settings.kestrunesettings";
    bool answered = false;
    platform().filePanels.beginSave(save, [&](std::optional<std::filesystem::path>) { answered = true; });
    QFileDialog* dialog = shownDialog();
    ASSERT_TRUE(dialog);
    const QPoint offset = dialog->frameGeometry().center() - settings.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
    dialog->reject();
    EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace kestrune
