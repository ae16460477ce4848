#pragma once
// Reading a whole number out of a dialog's edit as the dialogs' data exchange does: on bad
// input the window toolkit's standard message ("Please enter an integer." or "Please enter an
// integer between %1 and %2."), then the edit gets the focus with its text selected, so the
// user corrects it where it stands. User-interface thread.

class QLineEdit;
class QWidget;

bool ReadIntegerField(QWidget* pDialog, QLineEdit* pEdit, int nMin, int nMax, int& nValue);
