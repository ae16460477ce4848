/*
 * Tests the pictures on two levels: the SVG files behind the paths are parsed for validity and
 * natural size, and the finished icons and the log warning picture are rendered and their pixels
 * read back. HasOpaquePixel tells a drawn icon from a blank one; the other pixel tests compare
 * exact colours. Each test builds its own list of cases and shares no state. Pixmaps need a
 * running Qt application, so one must exist before these tests start.
 */
#include "ui/controls/Pictures.h"

#include <QImage>
#include <QSvgRenderer>
#include <QtMath>

#include <gtest/gtest.h>

namespace {

// Asks for full opacity, so faint half-transparent pixels alone do not count as a drawing; an
// empty image gives false because neither loop runs.
bool HasOpaquePixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() == 255)
                return true;
    return false;
}

struct PictureCase {
    QString strPath;
    QSize size;
};

TEST(Pictures, EveryPictureIsAValidSvgOfItsSize) {
    std::vector<PictureCase> cases;
    for (int nCommand : TOOLBAR_MAIN_COMMANDS)
        if (nCommand != 0)
            cases.push_back({ToolbarPicturePath(nCommand), QSize(16, 16)});
    cases.push_back({TabPicturePath(0), QSize(16, 16)});
    cases.push_back({TabPicturePath(1), QSize(16, 16)});
    cases.push_back({LOG_WARNING_PICTURE_PATH, QSize(LOG_WARNING_WIDTH, LOG_WARNING_HEIGHT)});
    cases.push_back({PROGRAM_ICON_PATH, QSize(64, 64)});
    // Four pictures are added by hand, so 12 means eight non-zero entries in
    // TOOLBAR_MAIN_COMMANDS. A new command there has to change this number.
    ASSERT_EQ(cases.size(), 12u);
    for (const PictureCase& c : cases) {
        QSvgRenderer renderer(c.strPath);
        EXPECT_TRUE(renderer.isValid()) << c.strPath.toStdString();
        EXPECT_EQ(renderer.defaultSize(), c.size) << c.strPath.toStdString();
    }
}

TEST(Pictures, IconsDrawAtToolbarSizes) {
    std::vector<QIcon> icons;
    for (int nCommand : TOOLBAR_MAIN_COMMANDS)
        if (nCommand != 0)
            icons.push_back(ToolbarIcon(nCommand));
    icons.push_back(TabIcon(0));
    icons.push_back(TabIcon(1));
    icons.push_back(ProgramIcon());
    for (int nLevel = 0; nLevel < 4; ++nLevel)
        icons.push_back(TrayIcon(nLevel));
    for (const QIcon& icon : icons) {
        // Stops the test at a null icon, whose pixmaps would have nothing to examine.
        ASSERT_FALSE(icon.isNull());
        for (int nSize : {16, 32}) {
            const QImage image = icon.pixmap(nSize, nSize).toImage();
            EXPECT_EQ(image.size(), QSize(nSize, nSize));
            EXPECT_TRUE(HasOpaquePixel(image)) << nSize;
        }
    }
    // An unlisted command and the index after the last tab must give a null icon, not a
    // substitute.
    EXPECT_TRUE(ToolbarIcon(57608).isNull());
    EXPECT_TRUE(TabIcon(2).isNull());
}

TEST(Pictures, TrayIconsColourTheState) {
    // All well, a warning, no communication, an alarm: the disc beside its sign.
    const QColor colours[] = {QColor(0x1f, 0x9a, 0x2e), QColor(0xf2, 0xb4, 0x00),
                              QColor(0x6e, 0x73, 0x78), QColor(0xd8, 0x00, 0x00)};
    for (int nLevel = 0; nLevel < 4; ++nLevel) {
        const QImage image = TrayIcon(nLevel).pixmap(64, 64).toImage();
        // The match is exact, so the sampled point, at mid-height near the left edge, must stay in
        // a flat area without blended pixels.
        EXPECT_EQ(image.pixelColor(10, 32), colours[nLevel]) << nLevel;
    }
}

TEST(Pictures, LogWarningIsRedOnLightGreyAtEveryScale) {
    for (qreal dRatio : {1.0, 1.5, 2.0}) {
        const QPixmap pixmap = LogWarningPicture(dRatio);
        EXPECT_EQ(pixmap.devicePixelRatio(), dRatio);
        // Fractional sizes round up: at 1.5, 79 gives 118.5 and so 119 pixels, while 14 gives 21.
        EXPECT_EQ(pixmap.width(), qCeil(79 * dRatio));
        EXPECT_EQ(pixmap.height(), qCeil(14 * dRatio));
        const QImage image = pixmap.toImage();
        EXPECT_EQ(image.pixelColor(0, 0), QColor(192, 192, 192));
        EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(192, 192, 192));
        // Counts pure red only; blended edge pixels of the lettering are left out.
        int nRed = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                nRed += image.pixelColor(x, y) == QColor(255, 0, 0);
        EXPECT_GT(nRed, 40) << dRatio;
    }
}

} // namespace
