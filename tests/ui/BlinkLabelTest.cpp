/*
 * Checks a label whose text and background can each alternate between two colours, mostly by
 * driving its timer by hand. A typical test builds a fresh label, sets plain and blink colours,
 * switches blinking on and then passes the id from BlinkTimerId() to Tick, so the phase moves
 * without waiting for real time. Two tests go further: one lets the event loop fire the real
 * timer, and one grabs the widget to compare painted pixels with the colours that were set. The id
 * is read again before each tick instead of being stored, so the tests do not depend on the timer
 * surviving a change of blinking.
 */
#include "ui/controls/BlinkLabel.h"

#include "ui/controls/Colors.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimerEvent>

#include <gtest/gtest.h>

namespace {

const QColor RED(255, 0, 0);
const QColor GREEN(0, 255, 0);
const QColor BLUE(0, 0, 255);
const QColor WHITE(255, 255, 255);

// Delivers one tick of the given timer, as the event loop would.
void Tick(QObject& object, int nTimerId) {
    // sendEvent delivers synchronously, so the label has already handled the tick when this
    // returns and the caller can compare colours at once.
    QTimerEvent event(nTimerId);
    QCoreApplication::sendEvent(&object, &event);
}

TEST(CBlinkLabel, StartsInTheSystemColoursWithoutTimer) {
    CBlinkLabel label;
    EXPECT_EQ(label.CurrentTextColor(), SysColor(QPalette::ButtonText));
    EXPECT_EQ(label.CurrentBkColor(), SysColor(QPalette::Button));
    EXPECT_EQ(label.BlinkTimerId(), 0);
    EXPECT_EQ(label.BlinkPeriod(), 0);
}

TEST(CBlinkLabel, DefaultColoursAreReadFromThePaletteAtTheCall) {
    CBlinkLabel label;
    label.SetTextColor(RED);
    label.SetBkColor(GREEN);
    EXPECT_EQ(label.CurrentTextColor(), RED);
    EXPECT_EQ(label.CurrentBkColor(), GREEN);

    // The application palette is shared by the whole process, so it is put back before the checks.
    // Reading the label after the restore also shows that the colours were fixed when the setters
    // ran: a later lookup would give the saved palette's colours.
    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::ButtonText, BLUE);
    changed.setColor(QPalette::Button, WHITE);
    QApplication::setPalette(changed);
    label.SetTextColor();
    label.SetBkColor();
    QApplication::setPalette(saved);
    EXPECT_EQ(label.CurrentTextColor(), BLUE);
    EXPECT_EQ(label.CurrentBkColor(), WHITE);
}

// Speeds 0, 1 and 2 stand for periods of 2000, 1000 and 500 ms; the larger speeds tried, 7 and
// 300, are taken as the period itself.
struct BlinkSpeedCase {
    int nSpeed;
    int nPeriod;
};

class BlinkSpeed : public ::testing::TestWithParam<BlinkSpeedCase> {};

TEST_P(BlinkSpeed, GivesThePeriodForTextAndBackground) {
    // A new label for each part keeps the timer of the text case from satisfying the background
    // case.
    for (bool bText : {true, false}) {
        CBlinkLabel label;
        if (bText)
            label.SetTextBlink(true, GetParam().nSpeed);
        else
            label.SetBkBlink(true, GetParam().nSpeed);
        EXPECT_NE(label.BlinkTimerId(), 0);
        EXPECT_EQ(label.BlinkPeriod(), GetParam().nPeriod) << (bText ? "text" : "background");
    }
}

INSTANTIATE_TEST_SUITE_P(CBlinkLabel, BlinkSpeed,
                         ::testing::Values(BlinkSpeedCase{0, 2000}, BlinkSpeedCase{1, 1000},
                                           BlinkSpeedCase{2, 500}, BlinkSpeedCase{7, 7},
                                           BlinkSpeedCase{300, 300}));

TEST(CBlinkLabel, EachTickFlipsTheBlinkingPartsOnly) {
    CBlinkLabel label;
    label.SetTextColor(BLUE);
    label.SetBkColor(WHITE);
    label.SetTextBlinkColors(RED, GREEN);
    label.SetBkBlinkColors(GREEN, RED);

    // The first blink colour shows as soon as blinking is on, before a tick has arrived.
    label.SetTextBlink(true, 1);
    EXPECT_EQ(label.CurrentTextColor(), RED);
    EXPECT_EQ(label.CurrentBkColor(), WHITE);
    Tick(label, label.BlinkTimerId());
    EXPECT_EQ(label.CurrentTextColor(), GREEN);
    EXPECT_EQ(label.CurrentBkColor(), WHITE);
    Tick(label, label.BlinkTimerId());
    EXPECT_EQ(label.CurrentTextColor(), RED);

    // A timer of another id is not the blink timer.
    Tick(label, label.BlinkTimerId() + 1000);
    EXPECT_EQ(label.CurrentTextColor(), RED);

    // Both parts follow one phase: from text RED and background GREEN, a single tick takes both to
    // their second colours, GREEN and RED.
    label.SetBkBlink(true, 2);
    EXPECT_EQ(label.CurrentBkColor(), GREEN);
    Tick(label, label.BlinkTimerId());
    EXPECT_EQ(label.CurrentTextColor(), GREEN);
    EXPECT_EQ(label.CurrentBkColor(), RED);
}

TEST(CBlinkLabel, BothPartsShareOneTimerWithTheLaterPeriod) {
    CBlinkLabel label;
    label.SetTextBlink(true, 0);
    label.SetBkBlink(true, 2);
    EXPECT_EQ(label.BlinkPeriod(), 500);
    EXPECT_TRUE(label.IsTextBlinking());
    EXPECT_TRUE(label.IsBkBlinking());

    // Switching one part off stops the one timer; the other part then stands still.
    label.SetTextBlink(false, 0);
    EXPECT_EQ(label.BlinkTimerId(), 0);
    EXPECT_TRUE(label.IsBkBlinking());
}

TEST(CBlinkLabel, SwitchingBlinkResetsThePhase) {
    CBlinkLabel label;
    label.SetTextColor(BLUE);
    label.SetTextBlinkColors(RED, GREEN);
    label.SetTextBlink(true, 1);
    Tick(label, label.BlinkTimerId());
    // The label has to be in its second phase here, otherwise the RED expected after the next
    // SetTextBlink would not prove a reset.
    ASSERT_EQ(label.CurrentTextColor(), GREEN);

    label.SetTextBlink(true, 1);
    EXPECT_EQ(label.CurrentTextColor(), RED);
    Tick(label, label.BlinkTimerId());
    label.SetTextBlink(false, 1);
    EXPECT_EQ(label.CurrentTextColor(), BLUE);
    EXPECT_EQ(label.BlinkTimerId(), 0);
}

TEST(CBlinkLabel, TheTimerRunsAtItsPeriod) {
    CBlinkLabel label;
    label.SetTextBlinkColors(RED, GREEN);
    label.SetTextBlink(true, 7);
    // qWaitFor processes events, so the real 7 ms timer drives the change. The 5000 ms is just an
    // upper limit for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label.CurrentTextColor() == GREEN; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return label.CurrentTextColor() == RED; }, 5000));
}

TEST(CBlinkLabel, PaintsTheCurrentColours) {
    CBlinkLabel label;
    label.resize(60, 16);
    label.setText(QStringLiteral("21.5 "));
    label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label.SetTextColor(BLUE);
    label.SetBkColor(WHITE);
    label.SetBkBlinkColors(RED, GREEN);

    QImage image = label.grab().toImage();
    // The text is aligned right, which leaves the upper left corner showing background alone.
    EXPECT_EQ(image.pixelColor(1, 1), WHITE);
    bool bTextDrawn = false;
    // Where the glyphs fall depends on the font and smoothing blends their edges, so one pixel of
    // the exact text colour anywhere is enough.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            bTextDrawn = bTextDrawn || image.pixelColor(x, y) == BLUE;
    EXPECT_TRUE(bTextDrawn);

    label.SetBkBlink(true, 2);
    EXPECT_EQ(label.grab().toImage().pixelColor(1, 1), RED);
    Tick(label, label.BlinkTimerId());
    EXPECT_EQ(label.grab().toImage().pixelColor(1, 1), GREEN);
}

} // namespace
