#pragma once

#include "app/framework/dialog_template.h"

class QWidget;

namespace korvane::app {

// The Qt widget for one control of a template, with the template's text and
// styles; placing it is the dialog's business. Classes: WC_BUTTON gives a push
// button, WC_EDIT a one-line edit field, WC_STATIC a label, PROGRESS_CLASS a
// progress bar with the range 0 to 100 at 0. An unknown class gives nullptr.
QWidget* CreateControl(const ControlTemplate& control, QWidget* parent);

} // namespace korvane::app
