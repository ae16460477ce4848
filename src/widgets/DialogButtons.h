#pragma once
// The "OK" and "Anuluj" buttons of the program's dialogs: numbered 1 and 2 like their ids,
// right-aligned in a row, OK the default; they accept and reject the dialog.

class CDialogUnits;
class QDialog;
class QHBoxLayout;
class QPushButton;

struct DialogButtons {
    QPushButton* pOk = nullptr;
    QPushButton* pCancel = nullptr;
    QHBoxLayout* pRow = nullptr; // for the dialog's own layout to take
};

DialogButtons MakeOkCancelButtons(QDialog& dialog);

// Keeps room beside a push button's text, which the style's own size hint leaves touching the
// frame: the text's width and six dialog units on each side.
void KeepRoomBesideText(QPushButton& button, const CDialogUnits& units);
