#pragma once
// The program's pictures, drawn for it as SVG and built into orvexui as resources, so that they
// stay sharp at every scale of the screen.

#include <QIcon>
#include <QPixmap>
#include <QString>

// The commands of the main toolbar (resource 128) from left to right; 0 is a separator.
inline constexpr int TOOLBAR_MAIN_COMMANDS[] = {32772, 32773, 32792, 0, 32774, 0,
                                                32793, 0,     57607, 0, 32796, 57664};

// Size of the status-bar warning picture (bitmap 158) in logical pixels.
inline constexpr int LOG_WARNING_WIDTH = 79;
inline constexpr int LOG_WARNING_HEIGHT = 14;

// Resource paths: the toolbar's by command number, the others by purpose.
QString ToolbarPicturePath(int nCommand);
QString TabPicturePath(int nImage);
inline const QString LOG_WARNING_PICTURE_PATH = QStringLiteral(":/res/bitmaps/158.svg");
inline const QString PROGRAM_ICON_PATH = QStringLiteral(":/res/icons/orvex.svg");

// A toolbar button's picture; a null icon for a command without one.
QIcon ToolbarIcon(int nCommand);
// The tab pictures of the live window (image list 131): 0 the concentrator answers (green OK),
// 1 no communication (red cross).
QIcon TabIcon(int nImage);
// The status-bar warning picture, 79 x 14 logical pixels, drawn for the given device pixel
// ratio (red exclamation mark and "Sprawdź log" in red on light grey).
QPixmap LogWarningPicture(qreal dDevicePixelRatio);
// The program's icon: a concentrator with a probe.
QIcon ProgramIcon();
// The tray icon for each state of the installation, as AlertLevel numbers them: 0 all well (a
// green disc with a tick), 1 a warning (amber, "!"), 2 no communication (grey, a cross),
// 3 an alarm (red, "!").
QString TrayPicturePath(int nLevel);
QIcon TrayIcon(int nLevel);
