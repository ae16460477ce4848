/*
 * Builds resource paths from numbers and loads the pictures found there. Icons go through IconOf,
 * while the log warning is rendered to a pixmap for the exact scale of the screen.
 */
#include "ui/controls/Pictures.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

QString ToolbarPicturePath(int nCommand) {
    return QStringLiteral(":/res/toolbar/%1.svg").arg(nCommand);
}

QString TabPicturePath(int nImage) {
    return QStringLiteral(":/res/bitmaps/131-%1.svg").arg(nImage);
}

QString TrayPicturePath(int nLevel) {
    return QStringLiteral(":/res/icons/tray-%1.svg").arg(nLevel);
}

namespace {

// The check makes a missing resource give a null icon, which callers can test with isNull().
QIcon IconOf(const QString& strPath) {
    return QFile::exists(strPath) ? QIcon(strPath) : QIcon();
}

} // namespace

QIcon ToolbarIcon(int nCommand) {
    return IconOf(ToolbarPicturePath(nCommand));
}

QIcon TabIcon(int nImage) {
    return IconOf(TabPicturePath(nImage));
}

QPixmap LogWarningPicture(qreal dDevicePixelRatio) {
    // Rounded up so that no part pixel is lost: at a ratio of 1.25, 79 x 14 becomes 99 x 18.
    const int nWidth = int(std::ceil(LOG_WARNING_WIDTH * dDevicePixelRatio));
    const int nHeight = int(std::ceil(LOG_WARNING_HEIGHT * dDevicePixelRatio));
    QImage image(nWidth, nHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show wherever the drawing is transparent.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(LOG_WARNING_PICTURE_PATH);
    QPainter painter(&image);
    renderer.render(&painter);
    // Painting must be finished before the image is converted.
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    // Without the ratio the 99-pixel picture would be laid out 99 logical pixels wide instead of
    // about 79.
    pixmap.setDevicePixelRatio(dDevicePixelRatio);
    return pixmap;
}

QIcon ProgramIcon() {
    return IconOf(PROGRAM_ICON_PATH);
}

QIcon TrayIcon(int nLevel) {
    return IconOf(TrayPicturePath(nLevel));
}
