#pragma once
// Choosing a data file for a graph or a report window: the file-open dialog titled by the
// caller, starting in the data folder, offering .dat files first; only an existing file can
// be chosen.
//
// User-interface thread only.

#include <QString>

class QWidget;

inline constexpr const char* GRAPH_FILE_TITLE = "Wykres: wybierz plik danych Orvex";
inline constexpr const char* REPORT_FILE_TITLE = "Raport: wybierz plik danych Orvex";

// The chosen file's path, or empty when the user cancelled.
QString ChooseDataFile(QWidget* pParent, const QString& strTitle, const QString& strFolder);
