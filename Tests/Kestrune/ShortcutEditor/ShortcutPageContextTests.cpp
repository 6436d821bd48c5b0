/*
 * Runs the page's model, its sheet host and one key field together, to check that hints, questions
 * and selection pass through the context the page hands out. A pressed key goes to the
 * application's local event monitors; a conflict becomes a dialog in the model's slot, which the
 * host shows as a sheet. Confirming it moves the key in the store, and the model reads the result
 * back. The second test calls the context directly, also after its model has gone.
 */
#include "Kestrune/ShortcutEditor/ShortcutPageContext.hpp"

#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Keyboard/KeyboardTestSupport.hpp"
#include "Kestrune/Recorder/KestruneDialogHost.hpp"
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include <QPushButton>

namespace kestrune {
namespace {

using testing::kCommand;
using testing::key;
using Role = ShortcutDialog::Button::Role;

// The shortcut editor page with its sheet host and one compact key field for "crop", set up the way
// a row inside the page sets it up: from the page's context.
class PageContextTest : public testing::KeyboardTest {
protected:
    PageContextTest() {
        // The store already gives ⌘K to "masking" before the model is made, so recording the same
        // key for "crop" has something to collide with.
        ShortcutStoreState state;
        state.commands = {{"masking", key(40, kCommand, "K")}};
        store(state);
        model = KeyboardAssignmentsModel::make();
        model->pageShown();
        sim().settle();
        window.resize(600, 400);
        host = new KestruneDialogHost(model->dialog, &window);
        field = new ShortcutRecorder::RecorderButton(&window);
        field->setGeometry(20, 20, 120, 28);
        window.show();

        auto page = model->context();
        ShortcutRecorder recorder;
        recorder.assignmentID = "crop";
        recorder.compactKey = true;
        // Conflicts go to the page as questions, while a recording that is accepted is saved by
        // onRecord straight into the defaults under the same id, "crop".
        recorder.onConflict = page.conflictDelivery();
        recorder.onRecord = [this](const RecordedShortcut& recorded) { KeyboardAssignments::save(recorded, "crop", defaults()); };
        field->update(recorder, page.recorderEnvironment());
    }

    // The event is built from the simulated input sources, so the layout must be selected before
    // the press. It goes to the monitors and not to the widget, so the field has to be recording
    // already.
    void press(std::uint16_t code, std::uint64_t flags) {
        auto event = LocalEvent::typed(sim().keyboardInputSources(), code, flags, &window);
        platform().application.localEventMonitors().dispatch(event);
    }

    // Declared before the window, so the window and the widgets it owns are destroyed first. The
    // host works on the model's dialog slot and must not outlive it.
    std::shared_ptr<KeyboardAssignmentsModel> model;
    QWidget window;
    KestruneDialogHost* host;
    ShortcutRecorder::RecorderButton* field;
};

TEST_F(PageContextTest, AKeyFieldInThePageAsksThroughThePageAndThePageFollowsTheAnswer) {
    ASSERT_TRUE(sim().keyboardInputSources().select(SimulatedKeyboardInputSources::kRussian));
    sim().settle();
    field->record();
    ASSERT_TRUE(model->activeHint()) << "the layout notice shows as the page's hint";
    EXPECT_NE(model->activeHint()->find("Latin letters"), std::string::npos);

    press(40, kCommand);  // the key of "л" on the Russian layout, which "masking" holds as ⌘K
    ASSERT_TRUE(model->dialog.get()) << "the question goes into the page's slot";
    // This refers into the dialog slot, so everything is read from it before the click below
    // empties the slot.
    const auto& question = *model->dialog.get();
    EXPECT_EQ(question.title, "Shortcut already in use");
    EXPECT_EQ(question.keys, std::vector<std::string>{"\u2318K"}) << "English-only: the Latin label";
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(question.detail.rfind("Assigned to \u201c", 0), 0u);
    ASSERT_TRUE(host->content()) << "and is up as the page's sheet";

    host->content()->button(Role::confirm)->click();
    sim().settle();
    EXPECT_FALSE(model->dialog.get());
    EXPECT_FALSE(host->sheet());
    // The replacement moves the key: "crop" gains code 40 with Command and "masking" loses its
    // entry, so the two never hold it together.
    ASSERT_EQ(stored().commands.count("crop"), 1u);
    EXPECT_EQ(stored().commands.at("crop").keyCode, 40);
    EXPECT_EQ(stored().commands.at("crop").modifiers, kCommand);
    EXPECT_EQ(stored().commands.count("masking"), 0u);
    EXPECT_EQ(model->bindings.get().count("masking"), 0u) << "the page re-read the stored keys after the replacement";
    EXPECT_EQ(model->bindings.get().count("crop"), 1u);

    // A new recording leaves the page's question slot alone; only a produced question fills it.
    model->showDialog(ShortcutDialog::cannotAssign({}, true));
    // The id is compared because a non-empty slot alone would not show that it is still the same
    // question.
    const Uuid shown = model->dialog.get()->id;
    field->record();
    ASSERT_TRUE(model->dialog.get());
    EXPECT_EQ(model->dialog.get()->id, shown);
}

TEST_F(PageContextTest, HintsSelectionAndQuestionsReachThePageWhileItLives) {
    auto page = model->context();
    EXPECT_TRUE(page.englishOnly);
    page.hintAction("Turn on this assignment to edit it.");
    EXPECT_EQ(model->activeHint(), std::optional<std::string>("Turn on this assignment to edit it."));
    page.hintAction("Turn on this assignment to edit it.");
    EXPECT_FALSE(model->activeHint()) << "the same hint again hides it";
    // Two calls tell a notice from a hint: a toggle would have ended hidden.
    page.noticeAction("Keys are recorded by their position.");
    page.noticeAction("Keys are recorded by their position.");
    EXPECT_TRUE(model->activeHint()) << "a notice only ever shows";

    EXPECT_TRUE(page.select("tool:exposure"));
    EXPECT_EQ(model->selectedRow.get(), std::optional<std::string>("tool:exposure"));
    EXPECT_TRUE(page.isSelected("tool:exposure"));
    EXPECT_FALSE(page.isSelected("tool:wb"));
    EXPECT_TRUE(page.ask(ShortcutDialog::cannotAssign({"\u2318W"}, true)));
    ASSERT_TRUE(model->dialog.get());
    EXPECT_EQ(model->dialog.get()->title, "This key cannot be assigned");

    // Outside a page nothing can be asked or selected, and texts are not English-only.
    const ShortcutPageContext outside;
    EXPECT_FALSE(outside.ask(ShortcutDialog::cannotAssign({}, false)));
    EXPECT_FALSE(outside.select("tool:exposure"));
    EXPECT_FALSE(outside.isSelected("tool:exposure"));
    EXPECT_FALSE(outside.recorderEnvironment().englishOnly);
    EXPECT_FALSE(outside.recorderEnvironment().noticeAction);

    // A context that outlived its page does nothing.
    delete host;
    // The host is deleted before this, as it uses the model's slot. The context copy is still
    // held, and its calls must now be harmless: the selection reads as empty.
    model.reset();
    page.hintAction("Late");
    page.select("tool:wb");
    page.ask(ShortcutDialog::cannotAssign({}, true));
    EXPECT_FALSE(page.selectedRow());
}

}  // namespace
}  // namespace kestrune
