#pragma once

class QWidget;

namespace kestrune {

// A widget's text drawn in its surroundings' text colour, at an opacity of its own (secondary
// texts are lighter). The colour follows the surroundings: when the widget is moved into another
// container or the window takes another palette (the light and dark appearances), it is worked
// out again from the parent's text colour, so a label made before its window's palette was set,
// or a control whose style sheet fixed its colours when it was polished, never stays dark on a
// dark ground.
namespace TextTint {

// Sets the widget's window text and button text to the parent's window text at `alpha`, now and
// whenever the parent or the palette changes.
void apply(QWidget* widget, double alpha);

}  // namespace TextTint
}  // namespace kestrune
