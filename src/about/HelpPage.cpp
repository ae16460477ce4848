/*
 * Turns the program's folder into a local address for the help page, taking the first place that
 * holds a regular file and otherwise the place where an installed page would be.
 */
#include "about/HelpPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString SHARE_FOLDER = QStringLiteral("../share/orvex/help");
const QString DATA_SUBPATH = QStringLiteral("orvex/help/");

} // namespace

QString FindHelpPage(const QString& strProgramDir) {
    const QString strName = QString::fromLatin1(HELP_PAGE_NAME);
    const QDir programDir(strProgramDir);
    for (const QString& strCandidate :
         {programDir.filePath(strName), programDir.filePath(SHARE_FOLDER + '/' + strName)}) {
        // A folder that bears the page's name is passed over. The canonical path drops the ".."
        // and resolves symbolic links.
        if (QFileInfo(strCandidate).isFile())
            return QFileInfo(strCandidate).canonicalFilePath();
    }
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, DATA_SUBPATH + strName);
}

QUrl HelpPageUrl() {
    const QString strProgramDir = QCoreApplication::applicationDirPath();
    const QString strPage = FindHelpPage(strProgramDir);
    if (!strPage.isEmpty())
        return QUrl::fromLocalFile(strPage);
    // Canonicalising a missing file gives an empty string, so the ".." is removed textually here.
    return QUrl::fromLocalFile(QDir::cleanPath(
        QDir(strProgramDir).filePath(SHARE_FOLDER + '/' + QString::fromLatin1(HELP_PAGE_NAME))));
}
