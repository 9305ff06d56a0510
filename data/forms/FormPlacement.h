#pragma once
// data/forms: the window half of the shared helpers (library qz_data_forms, the
// only part of the data layer that links Widgets): form placement, the grid
// helpers and their dialogs, the folder picker, rich-text conversion and the
// mail link.
//
// Form placement: each window remembers where it was, per user, under
// "Software\Quorvel\" + the program's file name without extension + "\" + the
// form's name, values "Top", "Left", "Height", "Width" and "Initmax".

#include <QString>

class QWidget;

// Default size a form may set before restoring its placement; 0 means 600
// (width), 400 (height) and 10 (left). Restoring uses them up: the next form
// starts from 0 again.
extern int DefaultFormWidth;
extern int DefaultFormHeight;
extern int DefaultFormLeft;

// The registry key of form's placement. The form's name is its object name,
// else its class name.
QString FormPlacementKey(const QWidget& form);

// Writes "Initmax" (the form is maximised) and, when it is not maximised, its
// position and size. For a child window of the main window's multi-document
// area the child window's frame is measured, relative to the area.
// Throws ERegistryException when the registry cannot be written.
void SaveFormPlacement(const QWidget& form);

// Reads the stored placement, missing values falling back to the defaults:
// top 0, left DefaultFormLeft, height DefaultFormHeight, width DefaultFormWidth;
// a negative top or left becomes 0. A child window is cut to fit its main
// window: its height to the main window's height - 100 - top, its width to the
// main window's width - 30 - left, where it would reach beyond. "Initmax"
// maximises the form (a child window when it is shown, see ShowMdiChild).
// A window of its own that belongs to another (a dialog) opens, never placed
// before, centred over that window, and is kept whole on its screen.
// A stored placement keeps its size when the form is shown (KeepPlacedSize);
// without one a child window opens wide enough for its grids' columns.
void RestoreFormPlacement(QWidget& form);

// A window of its own shown for the first time (a list opened from a dialog):
// centred over the window it belongs to and whole on its screen.
void PlaceOverOwner(QWidget& window);
