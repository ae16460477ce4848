#pragma once
// The program's message boxes, titled "Orvex": the stop icon for errors from status codes and
// for folder problems, the warning icon for rejected dialog input, the information icon for
// confirmations (Yes/No with No as the default) and for "Wykonane !". User-interface thread.

#include <QString>

class QWidget;

void ShowError(QWidget* pParent, const QString& strText);
void ShowWarning(QWidget* pParent, const QString& strText);
void ShowInformation(QWidget* pParent, const QString& strText);
// A message box with an OK button and no icon.
void ShowPlain(QWidget* pParent, const QString& strText);
// True unless the user answers No (or closes the box, which counts as No).
bool AskYesNo(QWidget* pParent, const QString& strText);

inline constexpr const char* MB_TITLE = "Orvex";
