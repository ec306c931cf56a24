// Room for the captions: a control whose caption is wider than its place in
// the layout (another language, another face standing in for the one the
// layout was drawn for, a desktop's scale) is shown whole rather than cut.
#pragma once

class QWidget;

namespace gbtrox::window {

// For every label, check box and button of the client area that has a place
// in the layout: back to its place and its face, then, if its caption does
// not fit, wider to the right into the free room up to the next control
// (and within the outline around it), and if that is not enough, in a face
// a little smaller until it fits. Called whenever captions change.
void FitCaptions(QWidget* client);

}  // namespace gbtrox::window
