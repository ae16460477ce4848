/*
 * Checks a progress control that draws a bar with a caption and a percentage. The text cases
 * compare strings on a control that is not shown, while the fixture tests show a 200 by 20 control
 * and examine its paint counter, its rendered pixels or its accessibility interface. Paint tests
 * first discard the paints already counted, then act and compare the new count. Qt needs a
 * QApplication to exist before a control is built.
 */
#include "ui/controls/TextProgressCtrl.h"

#include "ui/controls/Colors.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QColor BLUE(0, 0, 255);
const QColor RED(255, 0, 0);
const QColor MAGENTA(255, 0, 255);

// Both strings are UTF-8 and go through fromUtf8, so accented captions compare correctly.
struct TextCase {
    int nLower;
    int nUpper;
    int nPos;
    const char* pszCaption;
    const char* pszText;
};

class DisplayText : public ::testing::TestWithParam<TextCase> {};

TEST_P(DisplayText, IsCaptionSpaceAndWholePercent) {
    const TextCase& c = GetParam();
    CTextProgressCtrl ctrl;
    ctrl.SetRange(c.nLower, c.nUpper);
    ctrl.SetPos(c.nPos);
    ctrl.SetCaption(QString::fromUtf8(c.pszCaption));
    EXPECT_EQ(ctrl.DisplayText(), QString::fromUtf8(c.pszText));
}

// Percentages are cut, not rounded: 2 of 0 to 3 is 66.67 and shows 66. The lower bound is
// subtracted first, so 0 in -50 to 50 is 50 of 100. An empty caption keeps the leading space, and
// a percent sign inside a caption stays as it is.
INSTANTIATE_TEST_SUITE_P(
    CTextProgressCtrl, DisplayText,
    ::testing::Values(TextCase{0, 100, 37, "", " 37%"},
                      TextCase{0, 100, 37, "Odczyt", "Odczyt 37%"}, TextCase{0, 100, 0, "", " 0%"},
                      TextCase{0, 100, 100, "", " 100%"},
                      // A double fraction would give 56 and 28 here.
                      TextCase{0, 100, 57, "", " 57%"}, TextCase{0, 100, 29, "", " 29%"},
                      TextCase{0, 18, 9, "", " 50%"}, TextCase{0, 3, 2, "", " 66%"},
                      TextCase{-50, 50, 0, "", " 50%"},
                      TextCase{0, 100, 25, "Powtórka operacji (25%)",
                               "Powtórka operacji (25%) 25%"}));

// A shown control of 200 pixels, the redraws of which the tests count.
class CTextProgressCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ctrl.resize(200, 20);
        m_ctrl.show();
        // Paints arrive once the window is exposed. Without this wait the first one could land in
        // the middle of a test and spoil its count.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_ctrl));
        QApplication::processEvents();
    }

    // Paints since the last call, after the pending ones have run.
    int NewPaints() {
        QApplication::processEvents();
        const int nNew = m_ctrl.PaintCount() - m_nSeen;
        m_nSeen = m_ctrl.PaintCount();
        return nNew;
    }

    CTextProgressCtrl m_ctrl;
    // Starting at 0 makes the first NewPaints() include the paints from showing the window, so
    // tests call it once and drop the result.
    int m_nSeen = 0;
};

TEST_F(CTextProgressCtrlTest, StartsAtZeroOfZeroToHundredInSystemColours) {
    EXPECT_EQ(m_ctrl.GetPos(), 0);
    EXPECT_EQ(m_ctrl.Lower(), 0);
    EXPECT_EQ(m_ctrl.Upper(), 100);
    EXPECT_TRUE(m_ctrl.Caption().isEmpty());
    EXPECT_EQ(m_ctrl.BarColor(), SysColor(QPalette::Highlight));
    EXPECT_EQ(m_ctrl.TextColor(), SysColor(QPalette::Highlight));
}

TEST_F(CTextProgressCtrlTest, SetPosRedrawsAtOnceOnlyWhenTheFilledWidthChanges) {
    m_ctrl.SetRange(0, 1000);
    NewPaints();
    struct Step {
        int nPos;
        int nPrevious;
        int nPaints; // immediately, before the event loop runs
    };
    // 200 pixels for 1000 steps: a pixel every 5 steps.
    for (const Step& s : {Step{1, 0, 1}, Step{4, 1, 0}, Step{5, 4, 1}, Step{9, 5, 0}, Step{9, 9, 0},
                          Step{1000, 9, 1}, Step{0, 1000, 1}}) {
        const int nBefore = m_ctrl.PaintCount();
        EXPECT_EQ(m_ctrl.SetPos(s.nPos), s.nPrevious);
        EXPECT_EQ(m_ctrl.PaintCount() - nBefore, s.nPaints) << "position " << s.nPos;
        // The same number after the event loop has run proves that SetPos left no second paint
        // queued.
        EXPECT_EQ(NewPaints(), s.nPaints) << "position " << s.nPos;
    }
}

TEST_F(CTextProgressCtrlTest, CaptionRedrawsOnlyWhenItChanges) {
    NewPaints();
    m_ctrl.SetCaption(QStringLiteral("Odczyt pamięci"));
    EXPECT_EQ(NewPaints(), 1);
    m_ctrl.SetCaption(QStringLiteral("Odczyt pamięci"));
    EXPECT_EQ(NewPaints(), 0);
    m_ctrl.SetCaption(QString());
    EXPECT_EQ(NewPaints(), 1);
}

TEST_F(CTextProgressCtrlTest, ColoursAndRangeWaitForTheNextRedraw) {
    m_ctrl.SetPos(50);
    NewPaints();
    m_ctrl.SetBarColor(RED);
    m_ctrl.SetTextColor(RED);
    // Position 50 would now fill 50 pixels instead of 100, yet no paint may follow until something
    // else causes one.
    m_ctrl.SetRange(0, 200);
    EXPECT_EQ(NewPaints(), 0);
}

TEST_F(CTextProgressCtrlTest, ResizeMakesTheNextSetPosRedraw) {
    m_ctrl.SetPos(50);
    m_ctrl.resize(300, 20);
    NewPaints();
    // Same position, same width as drawn by the resize's own paint, yet the width is new.
    m_ctrl.SetPos(50);
    EXPECT_EQ(NewPaints(), 1);
    m_ctrl.SetPos(50);
    EXPECT_EQ(NewPaints(), 0);
}

TEST_F(CTextProgressCtrlTest, PaintsTheBarAndTheTextInTwoColours) {
    m_ctrl.SetBarColor(BLUE);
    m_ctrl.SetTextColor(RED);
    m_ctrl.SetCaption(QStringLiteral("Odczyt pamięci"));
    m_ctrl.SetPos(50);
    // The coordinates below count device pixels, so they assume a device pixel ratio of 1.
    const QImage image = m_ctrl.grab().toImage();
    const QColor base = SysColor(QPalette::Base);
    EXPECT_EQ(image.pixelColor(1, 1), BLUE);
    // Half of 200 pixels fills columns 0 to 99, so 99 is the last blue one and 100 the first in
    // the base colour.
    EXPECT_EQ(image.pixelColor(99, 1), BLUE);
    EXPECT_EQ(image.pixelColor(100, 1), base);
    EXPECT_EQ(image.pixelColor(198, 1), base);

    // The text over the bar is in the window colour, over the rest in the text colour.
    int nBarText = 0;
    int nRestText = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor color = image.pixelColor(x, y);
            // Smoothed glyph edges match neither colour exactly, so just full matches count and
            // one on each side is enough.
            nBarText += x < 100 && color == base;
            nRestText += x >= 100 && color == RED;
            EXPECT_FALSE(x < 100 && color == RED) << x << "," << y;
        }
    EXPECT_GT(nBarText, 0);
    EXPECT_GT(nRestText, 0);
}

TEST_F(CTextProgressCtrlTest, PositionsOutsideTheRangeGiveAnEmptyOrFullBar) {
    m_ctrl.SetBarColor(BLUE);
    // Without text, no glyph can cover the sampled pixels in row 10.
    m_ctrl.SetShowText(false);
    m_ctrl.SetPos(-20);
    EXPECT_EQ(m_ctrl.grab().toImage().pixelColor(0, 10), SysColor(QPalette::Base));
    m_ctrl.SetPos(150);
    EXPECT_EQ(m_ctrl.grab().toImage().pixelColor(199, 10), BLUE);
}

TEST_F(CTextProgressCtrlTest, AnEmptyRangePaintsNothing) {
    // Lower equals upper, so a fraction of this range would divide by zero.
    m_ctrl.SetRange(100, 100);
    m_ctrl.SetPos(100);
    QPixmap pixmap(m_ctrl.size());
    pixmap.fill(MAGENTA);
    // Empty flags replace the defaults, which would draw the window background over the magenta.
    m_ctrl.render(&pixmap, QPoint(), QRegion(), QWidget::RenderFlags());
    const QImage image = pixmap.toImage();
    for (int x = 0; x < image.width(); x += 7)
        EXPECT_EQ(image.pixelColor(x, 10), MAGENTA) << x;
}

TEST_F(CTextProgressCtrlTest, ScreenReadersSeeAProgressBarWithItsText) {
    m_ctrl.SetCaption(QStringLiteral("Odczyt"));
    m_ctrl.SetPos(37);
    // Qt keeps ownership of the interface, so the test must not delete it.
    QAccessibleInterface* pInterface = QAccessible::queryAccessibleInterface(&m_ctrl);
    ASSERT_NE(pInterface, nullptr);
    EXPECT_EQ(pInterface->role(), QAccessible::ProgressBar);
    EXPECT_EQ(pInterface->text(QAccessible::Name), QStringLiteral("Odczyt 37%"));
    QAccessibleValueInterface* pValue = pInterface->valueInterface();
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(pValue->currentValue().toInt(), 37);
    EXPECT_EQ(pValue->maximumValue().toInt(), 100);
}

} // namespace
