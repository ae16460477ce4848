/*
 * Drives a clickable colour field through the colour dialog it opens, and checks the functions
 * that carry its colour to and from variables. The dialog is modal, so a simulated click or key
 * press does not return until the dialog has closed. The tests therefore arm WhenColorDialogOpens
 * first and send the input afterwards; its timer fires inside the dialog's own event loop and
 * answers it. The exchange tests need no dialog answer: they place a swatch in a plain QDialog and
 * find it by its control number.
 */
#include "ui/controls/ColorSwatch.h"

#include "ui/controls/Colors.h"

#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QColor ORANGE(255, 128, 0);
const QColor TEAL(0, 128, 128);

// Runs the action on the colour dialog as soon as it is up.
void WhenColorDialogOpens(std::function<void(QColorDialog&)> action) {
    // The timer must outlive this call, so it lives on the heap and is deleted by its own handler
    // once a colour dialog has been found.
    auto* pTimer = new QTimer;
    pTimer->setInterval(10);
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, action] {
        auto* pDialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!pDialog)
            return;
        // Stopping before the action keeps a further tick from running it again; deleteLater is
        // used because the timer is still emitting its signal.
        pTimer->stop();
        pTimer->deleteLater();
        action(*pDialog);
    });
    pTimer->start();
}

TEST(CColorSwatch, StartsBlackAndKeepsWhatItIsGiven) {
    CColorSwatch swatch;
    EXPECT_EQ(swatch.GetColor(), QColor(0, 0, 0));
    swatch.SetColor(ORANGE);
    EXPECT_EQ(swatch.GetColor(), ORANGE);
    EXPECT_EQ(swatch.grab().toImage().pixelColor(2, 2), ORANGE);
    // The accessible description carries the colour as text, "#ff8000" for ORANGE.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&swatch)->text(QAccessible::Description),
              ORANGE.name());
}

TEST(CColorSwatch, ClickTakesTheColourConfirmedInTheDialog) {
    CColorSwatch swatch;
    swatch.resize(40, 14);
    swatch.SetColor(ORANGE);
    // The spy is attached after SetColor, so the count covers the click alone.
    QSignalSpy chosen(&swatch, &CColorSwatch::ColorChosen);
    QColor offered;
    // Capturing by reference works because mouseClick returns after the dialog has ended, while
    // these locals still exist.
    WhenColorDialogOpens([&](QColorDialog& dialog) {
        offered = dialog.currentColor();
        dialog.setCurrentColor(TEAL);
        dialog.accept();
    });
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(offered, ORANGE);
    EXPECT_EQ(swatch.GetColor(), TEAL);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<QColor>(), TEAL);
}

TEST(CColorSwatch, CancelledDialogKeepsTheColour) {
    CColorSwatch swatch;
    swatch.resize(40, 14);
    swatch.SetColor(ORANGE);
    QSignalSpy chosen(&swatch, &CColorSwatch::ColorChosen);
    WhenColorDialogOpens([](QColorDialog& dialog) {
        // A different colour is picked before the rejection, so a swatch that followed the
        // dialog's current colour would fail here.
        dialog.setCurrentColor(TEAL);
        dialog.reject();
    });
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(swatch.GetColor(), ORANGE);
    EXPECT_EQ(chosen.count(), 0);
}

TEST(CColorSwatch, SpaceOpensTheDialogToo) {
    CColorSwatch swatch;
    WhenColorDialogOpens([](QColorDialog& dialog) {
        dialog.setCurrentColor(TEAL);
        dialog.accept();
    });
    QTest::keyClick(&swatch, Qt::Key_Space);
    EXPECT_EQ(swatch.GetColor(), TEAL);
}

// A dialog with the swatch of the temperature curve.
class DdxColorSwatch : public ::testing::Test {
protected:
    void SetUp() override {
        m_pSwatch = new CColorSwatch(&m_dialog);
        // The exchange functions are given the number 1031 and find the swatch by this object
        // name.
        m_pSwatch->setObjectName(QStringLiteral("1031"));
    }

    // The dialog owns the swatch as its child, so the raw pointer is not deleted here.
    QDialog m_dialog;
    CColorSwatch* m_pSwatch = nullptr;
};

TEST_F(DdxColorSwatch, LoadsAndSavesAColour) {
    QColor color = ORANGE;
    // With false the variable is loaded into the control; with true the control's colour is saved
    // into the variable.
    EXPECT_TRUE(DDX_ColorSwatch(false, m_dialog, 1031, color));
    EXPECT_EQ(m_pSwatch->GetColor(), ORANGE);
    m_pSwatch->SetColor(TEAL);
    EXPECT_TRUE(DDX_ColorSwatch(true, m_dialog, 1031, color));
    EXPECT_EQ(color, TEAL);
}

TEST_F(DdxColorSwatch, KeepsColorRefWordsInTheirByteOrder) {
    std::uint32_t colorRef = 0x000080FF; // red 255, green 128, blue 0
    EXPECT_TRUE(DDX_ColorSwatch(false, m_dialog, 1031, colorRef));
    EXPECT_EQ(m_pSwatch->GetColor(), ORANGE);
    m_pSwatch->SetColor(TEAL);
    EXPECT_TRUE(DDX_ColorSwatch(true, m_dialog, 1031, colorRef));
    // TEAL is red 0, green 128, blue 128. Red takes the lowest byte, so the word is 0x80 << 8 plus
    // 0x80 << 16, or 0x00808000.
    EXPECT_EQ(colorRef, 0x00808000u);
}

TEST_F(DdxColorSwatch, UnknownControlChangesNothing) {
    QColor color = ORANGE;
    std::uint32_t colorRef = 0x123456;
    // No control has the number 1030, so both overloads return false and leave their variable as
    // it was.
    EXPECT_FALSE(DDX_ColorSwatch(true, m_dialog, 1030, color));
    EXPECT_FALSE(DDX_ColorSwatch(true, m_dialog, 1030, colorRef));
    EXPECT_EQ(color, ORANGE);
    EXPECT_EQ(colorRef, 0x123456u);
}

TEST(ColorRef, ConvertsBothWays) {
    EXPECT_EQ(ColorFromColorRef(0x00FF0000), QColor(0, 0, 255));
    EXPECT_EQ(ColorFromColorRef(0x000000FF), QColor(255, 0, 0));
    // Three different components pin the order: 1 + (2 << 8) + (3 << 16) is 0x00030201. The grey
    // in the round trip below has equal bytes and could not reveal a swap.
    EXPECT_EQ(ColorRefFromColor(QColor(1, 2, 3)), 0x00030201u);
    EXPECT_EQ(ColorRefFromColor(ColorFromColorRef(0x00C0C0C0)), 0x00C0C0C0u);
}

} // namespace
