/*
 * Clicks and types through the real editor widget and checks that what it shows follows its model.
 * A helper builds each editor around a given model with a callback that counts closings, and the
 * tests then reach the widgets by object name. Input goes in as clicks, emitted signals or key
 * events, and the result is read from the widgets or from model(). Escape and Return can both end
 * in the callback, but only Return stores anything.
 */
#include "Kestrune/Sync/SyncExclusionPreferences.hpp"
#include "Kestrune/Sync/SyncExclusionsEditor.hpp"
#include "Support/BuildPaths.hpp"

#include "Support/PlatformTest.hpp"
#include "Support/ViewFit.hpp"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>

#include <cstdlib>

namespace kestrune {
namespace {

using Model = SyncExclusionsEditorModel;

SyncExclusionCatalog editorCatalog() {
    // auto has no k, which puts it in the hidden rows under basic. Basic has one root and gets no
    // section box, while Color Mixer has two and does.
    return SyncExclusionCatalog(
        "Basic\tbasic\t\tBasic\t\tExposure2012\n"
        "Basic\texposure\tbasic\tExposure\tk\tExposure2012\n"
        "Basic\tcontrast\tbasic\tContrast\tk\tContrast2012\n"
        "Basic\tauto\tbasic\tAuto Settings\t\tAuto*\n"
        "Color Mixer\tcolor\t\tColor\tk\tHue*\n"
        "Color Mixer\thue\tcolor\tHue\tk\tHue*\n"
        "Color Mixer\tsat\tcolor\tSaturation\tk\tSat*\n"
        "Color Mixer\tmixer\t\tB&W Mix\tk\tGrayMixer*\n"
        "Crop\tcrop\t\tCrop\tk\tCrop*\n"
        "Masks\tmasks\t\tMasks\tk\tMask*\n");
}

// Checks that the widget's texts fit (kept as a PNG under KESTRUNE_RENDER_DIR for a person to look at).
void renderEditor(QWidget& widget, const char* name) { testing::expectViewFits(widget, name); }

class SyncExclusionsEditorTest : public testing::PlatformTest {
protected:
    std::unique_ptr<SyncExclusionsEditor> make(Model model, bool reduceMotion = false) {
        // The callback captures the fixture, which outlives the editor that a test holds in a
        // local variable.
        auto editor = std::make_unique<SyncExclusionsEditor>(std::move(model), [this] { ++closes; }, reduceMotion);
        editor->resize(1000, 590);
        return editor;
    }
    template <class T>
    static T* find(QWidget& root, const std::string& name) {
        // A missing widget is recorded here and null still goes back, since an ASSERT can't be
        // used in a function that returns a value. Callers that keep the pointer have to check it
        // before use.
        auto* found = root.findChild<T*>(QString::fromStdString(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void key(QWidget* target, int code) {
        // sendEvent delivers at once and without needing focus, so a test can look at the effect
        // on its next line. It takes no ownership, so the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }
    int closes = 0;
};

TEST_F(SyncExclusionsEditorTest, DrawsTheModelsBoxesAndRedrawsAGroupClick) {
    auto editor = make(Model(editorCatalog(), {}, {}));
    EXPECT_EQ(find<QLabel>(*editor, "header")->text().toStdString(), Model::kHeader);
    auto* basic = find<QCheckBox>(*editor, "option:basic");
    auto* contrast = find<QCheckBox>(*editor, "option:contrast");
    auto* section = find<QCheckBox>(*editor, "section:Color Mixer");
    ASSERT_TRUE(basic && contrast && section);
    EXPECT_TRUE(basic->isTristate());
    EXPECT_EQ(basic->checkState(), Qt::Checked);
    // The editor has not been shown, so isVisible would be false for every widget. isVisibleTo
    // asks whether the row would appear once the editor does.
    EXPECT_EQ(find<QCheckBox>(*editor, "option:auto")->isVisibleTo(editor.get()), false) << "hidden until disclosed";
    EXPECT_EQ(editor->findChild<QCheckBox*>("section:Basic"), nullptr) << "one root: no section box";
    EXPECT_EQ(find<QPushButton>(*editor, "checkAll")->isEnabled(), false);

    contrast->click();
    EXPECT_EQ(basic->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(editor->model().isIncluded("contrast"));
    basic->click();  // mixed: checks all, whatever state the box would have cycled to
    EXPECT_EQ(basic->checkState(), Qt::Checked);
    EXPECT_TRUE(editor->model().isIncluded("contrast"));
    EXPECT_TRUE(editor->model().isIncluded("auto"));
    basic->click();  // on: unchecks all
    EXPECT_EQ(basic->checkState(), Qt::Unchecked);
    EXPECT_EQ(contrast->checkState(), Qt::Unchecked);
    EXPECT_TRUE(find<QPushButton>(*editor, "checkAll")->isEnabled());

    // The section box covers hue, sat and mixer. All three are on, so the click unchecks them, and
    // checking mixer again leaves one of three, which is partial.
    section->click();
    EXPECT_EQ(section->checkState(), Qt::Unchecked);
    EXPECT_FALSE(editor->model().isIncluded("mixer"));
    find<QCheckBox>(*editor, "option:mixer")->click();
    EXPECT_EQ(section->checkState(), Qt::PartiallyChecked);
}

TEST_F(SyncExclusionsEditorTest, DisclosureFadesRevealedRowsInUnlessMotionIsReduced) {
    for (bool reduce : {false, true}) {
        auto editor = make(Model(editorCatalog(), {}, {}), reduce);
        // Without this, isVisible below would stay false whatever the button did.
        editor->show();
        auto* button = find<QToolButton>(*editor, "disclosure:basic");
        auto* hidden = find<QWidget>(*editor, "hidden:basic");
        ASSERT_TRUE(button && hidden);
        EXPECT_EQ(button->accessibleName().toStdString(), "Show Basic controls");
        EXPECT_EQ(button->size(), QSize(22, 20));
        EXPECT_FALSE(hidden->isVisible());
        button->click();
        EXPECT_TRUE(hidden->isVisible());
        EXPECT_EQ(button->accessibleName().toStdString(), "Hide Basic controls");
        // Nothing waits for the animation: the test reads how the fade was set up right after the
        // click. With reduced motion no effect is installed at all.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(hidden->graphicsEffect());
        if (reduce) {
            EXPECT_EQ(effect, nullptr) << "revealed at once";
        } else {
            ASSERT_NE(effect, nullptr);
            // The fade is a child of the opacity effect, so when collapsing removes the effect, a
            // fade still running is deleted along with it.
            auto* fade = effect->findChild<QPropertyAnimation*>("fade");
            ASSERT_NE(fade, nullptr);
            EXPECT_EQ(fade->duration(), 160);
            EXPECT_EQ(fade->startValue().toDouble(), 0.0);
            EXPECT_EQ(fade->endValue().toDouble(), 1.0);
            EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::BezierSpline);
        }
        button->click();
        EXPECT_FALSE(hidden->isVisible()) << "collapsing removes the rows at once";
        EXPECT_EQ(hidden->graphicsEffect(), nullptr);
    }
}

TEST_F(SyncExclusionsEditorTest, PresetPopupMarksModificationAndMenuFollowsTheSelection) {
    SyncExclusionPreset portraits{*Uuid::parse("00000000-0000-4000-8000-000000000001"), "Portraits", {"masks"}};
    auto editor = make(Model(editorCatalog(), {"masks"}, {portraits}));
    auto* popup = find<QComboBox>(*editor, "presetPopup");
    auto* actions = find<QToolButton>(*editor, "presetActions");
    ASSERT_TRUE(popup && actions);
    EXPECT_EQ(actions->accessibleName().toStdString(), "Preset actions");
    EXPECT_EQ(popup->count(), 2);
    EXPECT_EQ(popup->currentIndex(), 1);
    EXPECT_EQ(popup->itemText(1).toStdString(), "Portraits");
    // Read anew on each call, since actions are switched on, off or out of sight as the selection
    // changes. The suffix brings the enabled state into the same comparison as the text.
    auto titles = [&] {
        std::vector<std::string> list;
        for (auto* action : actions->menu()->actions()) {
            if (action->isSeparator() || !action->isVisible()) continue;
            list.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
        }
        return list;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"Save as New Preset…", "Update Preset (off)", "Rename Preset…",
                                                  "Delete Preset"}));
    find<QCheckBox>(*editor, "option:crop")->click();
    EXPECT_EQ(popup->itemText(1).toStdString(), "Portraits (Modified)");
    EXPECT_EQ(titles()[1], "Update Preset");

    // Qt emits activated for a user's choice and not when code sets the index, so the signal is
    // emitted by hand. Custom has no preset behind it, so the three actions that need one
    // disappear.
    popup->activated(0);  // "Custom"
    EXPECT_EQ(titles(), (std::vector<std::string>{"Save as New Preset…"}));
    EXPECT_FALSE(editor->model().isIncluded("crop")) << "Custom keeps the check marks";
}

TEST_F(SyncExclusionsEditorTest, NamingRowReturnCreatesAndEscapeAndReturnCloseOrSave) {
    SyncExclusionPreset portraits{*Uuid::parse("00000000-0000-4000-8000-000000000001"), "Portraits", {"masks"}};
    auto editor = make(Model(editorCatalog(), {}, {portraits}));
    editor->show();
    auto* row = find<QWidget>(*editor, "namingRow");
    auto* field = find<QLineEdit>(*editor, "nameField");
    auto* save = find<QPushButton>(*editor, "save");
    ASSERT_TRUE(row && field && save);
    EXPECT_FALSE(row->isVisible());
    editor->findChild<QToolButton*>("presetActions")->menu()->actions().front()->trigger();
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(field->placeholderText().toStdString(), "Preset name");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(find<QWidget>(*editor, "presetControls")->isEnabled());

    field->setText(" portraits ");
    // setText does not emit textEdited, which Qt keeps for typing, so the test emits it to have
    // the editor take up the new text.
    field->textEdited(field->text());
    EXPECT_TRUE(find<QLabel>(*editor, "nameMessage")->isVisible());
    EXPECT_FALSE(find<QPushButton>(*editor, "nameButton")->isEnabled());
    key(field, Qt::Key_Return);
    EXPECT_TRUE(row->isVisible()) << "Return with a duplicate name does nothing";

    field->setText("  Night ");
    field->textEdited(field->text());
    EXPECT_FALSE(find<QLabel>(*editor, "nameMessage")->isVisible());
    EXPECT_EQ(find<QPushButton>(*editor, "nameButton")->text().toStdString(), "Create Preset");
    // Key events a child ignores pass on to its parent in Qt, so the field must take this Return
    // itself, or the editor would also save and close.
    key(field, Qt::Key_Return);
    EXPECT_FALSE(row->isVisible());
    EXPECT_EQ(editor->model().presets().back().name, "Night");
    EXPECT_EQ(closes, 0) << "Return in the name field never saves";
    EXPECT_FALSE(defaults().contains(SyncExclusionPresetStore::kKey));

    // The callback only counts, so the same editor goes on after Escape with Night still in its
    // model. The Return that follows can therefore store both presets, Portraits and Night.
    key(editor.get(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(defaults().contains(SyncExclusionPresetStore::kKey)) << "Escape cancels";
    key(editor.get(), Qt::Key_Return);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(SyncExclusionPresetStore::load(defaults()).size(), 2u);
}

TEST_F(SyncExclusionsEditorTest, WithoutACatalogItSaysSoAndOnlyCancelWorks) {
    auto editor = make(Model(SyncExclusionCatalog(), {}, {}));
    editor->show();
    EXPECT_EQ(find<QLabel>(*editor, "notLoaded")->text().toStdString(), "Could not load the list of settings.");
    for (const char* name : {"checkAll", "checkNone", "save"}) {
        EXPECT_FALSE(find<QPushButton>(*editor, name)->isEnabled()) << name;
    }
    EXPECT_FALSE(find<QWidget>(*editor, "presetControls")->isEnabled());
    EXPECT_TRUE(find<QPushButton>(*editor, "cancel")->isEnabled());
    // Return saves and closes when saving is enabled; here it is disabled, so the key must not
    // close the editor either.
    key(editor.get(), Qt::Key_Return);
    EXPECT_EQ(closes, 0);
    renderEditor(*editor, "editor-empty-catalog");
}

// Renders the states worth looking at (with KESTRUNE_RENDER_DIR set) and checks what they show.
TEST_F(SyncExclusionsEditorTest, RendersMixedGroupsDisclosedChildrenAndADuplicateName) {
    SyncExclusionPreset portraits{*Uuid::parse("00000000-0000-4000-8000-000000000001"), "Portraits", {"masks"}};
    // The catalog comes from the built plug-in here, so rows such as lensCorrections and defringe
    // exist. Motion is reduced so that disclosed rows are fully opaque when drawn, not caught at
    // the start of the fade.
    auto editor = make(Model(SyncExclusionCatalog::load(std::string(kestrune::testing::builtBundle()) +
                                                       "/Contents/Resources/Kestrune.lrplugin/SyncExclusionCatalog.lua"),
                             {"transform", "crop", "remove", "hue"}, {portraits}),
                       true);
    editor->show();
    auto* basic = find<QCheckBox>(*editor, "option:basic");
    find<QCheckBox>(*editor, "option:contrast")->click();
    find<QToolButton>(*editor, "disclosure:lensCorrections")->click();
    EXPECT_EQ(basic->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(find<QCheckBox>(*editor, "option:defringe")->isVisible());
    renderEditor(*editor, "editor-mixed-disclosed");

    editor->findChild<QToolButton*>("presetActions")->menu()->actions().front()->trigger();
    auto* field = find<QLineEdit>(*editor, "nameField");
    field->setText("PORTRAITS");
    field->textEdited(field->text());
    EXPECT_TRUE(find<QLabel>(*editor, "nameMessage")->isVisible());
    renderEditor(*editor, "editor-duplicate-name");
}

}  // namespace
}  // namespace kestrune
