#pragma once

#include <string>
#include <vector>

class QWidget;

namespace kestrune::testing {

// What a person would see cut off in a laid-out view: a label or button whose text is wider or
// taller than its box (unless it wraps, or elides on purpose), a text field whose placeholder is
// cut, a widget holding text that is 0 px wide or tall, a text widget its parent clips, and a
// scroll area whose bar does not show where its content stands. Each entry names the widget
// (its class, object name and text) and the sizes. The windows the view shows over itself (its
// popovers, tips and sheets) are checked with it, each clipped only by its own edges.
//
// A widget that draws its text elided on purpose carries the dynamic property "elidesText" set
// to true; wrapped labels are measured at their width. A label that shows its text cut short with
// "…" (the whole text in its tool tip or an ancestor's) is named when the whole text fits its
// box, and so is a label hidden while its text is shown only as a tool tip.
std::vector<std::string> viewFitProblems(QWidget& view);

// Lays out `view` as Qt would show it, fails the running test once for each problem found
// (naming `name`), and writes the view as `name`.png under KESTRUNE_RENDER_DIR when that is set,
// for a person to look at, and each window it shows as `name`-N.png. Every view test that
// renders a view passes it through here.
void expectViewFits(QWidget& view, const std::string& name);

}  // namespace kestrune::testing
