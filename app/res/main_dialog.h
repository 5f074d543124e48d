/*
 * Describes the converter's main window as constant data: a table of controls and the dialog that
 * refers to it. Each row gives a control's text, identifier, class, style and rectangle, and the
 * identifiers are what other code finds the controls by. The table must come before the dialog,
 * which names it in its controls field.
 */
#pragma once

#include "app/framework/dialog_template.h"
#include "app/res/resource.h"

// IDD_MAIN DIALOG 0, 0, 240, 86
// LANGUAGE German (Germany)
namespace korvane::app {

// A literal separate from kLegalCopyright, so a change of the notice has to be made in both.
inline constexpr std::string_view kMakersNotice = "\u00A9 Korvane authors";

// clang-format off
inline constexpr ControlTemplate kMainDialogControls[] = {
  // text            id               class           style                                                                          x    y   cx   cy
  {"E&xit",          IDOK,            WC_BUTTON,      BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP,                                     { 7,  65,  60, 14}},
  {"",               IDC_INPUT_PATH,  WC_EDIT,        ES_LEFT | ES_AUTOHSCROLL | WS_VISIBLE | WS_BORDER | WS_TABSTOP,              {77,   8, 155, 12}},
  {"&File:",         IDC_FILE,        WC_BUTTON,      BS_PUSHBUTTON | BS_RIGHT | WS_VISIBLE | WS_TABSTOP,                          { 8,   7,  60, 14}},
  {"&Convert to:",   IDC_CONVERT,     WC_BUTTON,      BS_PUSHBUTTON | BS_RIGHT | WS_VISIBLE | WS_TABSTOP,                          { 7,  26,  60, 14}},
  {"",               IDC_PROGRESS,    PROGRESS_CLASS, PBS_SMOOTH | WS_VISIBLE | WS_BORDER,                                         { 8,  45, 225, 15}},
  {"m2v",            IDC_M2V,         WC_BUTTON,      BS_PUSHBUTTON | WS_DISABLED | WS_TABSTOP,                                    {75,  65,  50, 14}},
  {"",               IDC_OUTPUT_PATH, WC_EDIT,        ES_LEFT | ES_AUTOHSCROLL | ES_READONLY | WS_VISIBLE | WS_BORDER | WS_TABSTOP, {77,  26, 155, 12}},
  {kMakersNotice,    IDC_STATIC,      WC_STATIC,      SS_RIGHT | WS_VISIBLE | WS_GROUP,                                            {156, 70,  77,  9}},
};

// The control rectangles are laid out inside this 240 by 86 area, so a new size means checking the
// rows above. The m2v row alone lacks WS_VISIBLE and carries WS_DISABLED.
inline constexpr DialogTemplate kMainDialog = {
  .id = IDD_MAIN,
  .rect = {0, 0, 240, 86},
  .style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
  .extendedStyle = WS_EX_APPWINDOW,
  .caption = "PVA to MPG Converter",
  .font = {8, "MS Sans Serif"},
  .controls = kMainDialogControls,
};
// clang-format on

} // namespace korvane::app
