#pragma once
// Saving a window of a snapshot program (not a test) as FOLDER/NAME.png and saying where.

#include <QDir>
#include <QString>
#include <QWidget>

#include <cstdio>

inline void SaveSnapshot(QWidget& window, const QString& strFolder, const char* pszName) {
    const QString strPath = QDir(strFolder).filePath(QString::fromLatin1(pszName) + ".png");
    if (window.grab().save(strPath))
        std::printf("%s\n", qPrintable(strPath));
    else
        std::fprintf(stderr, "cannot write %s\n", qPrintable(strPath));
}
