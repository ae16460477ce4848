#pragma once
// The program's own help page, orvex.html. An installed program finds it in
// <prefix>/share/orvex/help/ beside <prefix>/bin/; the build tree copies it to
// build/share/orvex/help/ so that build/bin/orvex finds it the same way. The page is also
// built into the program as a resource, for the help window.

#include <QString>
#include <QUrl>

inline constexpr const char* HELP_PAGE_RESOURCE = ":/help/orvex.html";
inline constexpr const char* HELP_PAGE_NAME = "orvex.html";

// The page's file: beside the program, then in ../share/orvex/help/ from the program's
// folder, then in orvex/help/ of the desktop's data folders ($XDG_DATA_HOME,
// $XDG_DATA_DIRS). Empty when none holds it.
QString FindHelpPage(const QString& strProgramDir);

// The address the program's links open: the page found for the running program, or where
// an installed page would be when there is none (opening it then reports a missing file).
QUrl HelpPageUrl();
