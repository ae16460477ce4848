/*
 * Checks the coloured value cell of the live window through its public state: text, colours,
 * tooltip and blink timer. The fixture gives each test a cell with both tooltips and a value. The
 * tests then switch its alarm, enabled state and status look, which act on one another: blanking
 * ends an alarm, and the status look changes the colours an alarm blinks in. Blinking is driven by
 * timer events sent by hand, so no test waits.
 */
#include "ui/controls/MeterCell.h"

#include "ui/controls/Colors.h"

#include <QAccessible>
#include <QTimerEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

const QColor YELLOW(255, 255, 0);
const QColor BLACK(0, 0, 0);
const QColor WHITE(255, 255, 255);
const QColor RED(255, 0, 0);
const QColor MAROON(128, 0, 0);

const QString NORMAL_TIP = QStringLiteral("Temperatura");
const QString ALARM_TIP = QStringLiteral("Temperatura - błąd pomiaru !");

// Hands the label a timer event with its own timer's id, which moves the blinking on one phase at
// once. The label must be blinking: without an alarm the id is 0.
void Tick(CBlinkLabel& label) {
    QTimerEvent event(label.BlinkTimerId());
    QCoreApplication::sendEvent(&label, &event);
}

class CMeterCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cell.SetTips(NORMAL_TIP, ALARM_TIP);
        m_cell.setText(QStringLiteral("21.5 "));
    }

    void ExpectColors(const QColor& text, const QColor& background) {
        EXPECT_EQ(m_cell.CurrentTextColor(), text);
        EXPECT_EQ(m_cell.CurrentBkColor(), background);
    }

    CMeterCell m_cell;
};

TEST_F(CMeterCellTest, StartsEnabledYellowOnBlack) {
    // A cell of its own, because the fixture's already has tooltips and a text.
    CMeterCell cell;
    EXPECT_TRUE(cell.isEnabled());
    EXPECT_FALSE(cell.IsAlarm());
    EXPECT_EQ(cell.BlinkTimerId(), 0);
    EXPECT_TRUE(cell.toolTip().isEmpty());
    EXPECT_EQ(cell.CurrentTextColor(), YELLOW);
    EXPECT_EQ(cell.CurrentBkColor(), BLACK);
}

TEST_F(CMeterCellTest, AlarmBlinksWhiteOnRedThenMaroonOnMaroonEvery500Ms) {
    m_cell.SetAlarm(true);
    EXPECT_TRUE(m_cell.IsAlarm());
    EXPECT_EQ(m_cell.BlinkPeriod(), 500);
    ExpectColors(WHITE, RED);
    Tick(m_cell);
    // The same colour for text and background hides the value in this phase.
    ExpectColors(MAROON, MAROON);
    Tick(m_cell);
    ExpectColors(WHITE, RED);

    m_cell.SetAlarm(false);
    EXPECT_FALSE(m_cell.IsAlarm());
    EXPECT_EQ(m_cell.BlinkTimerId(), 0);
    ExpectColors(YELLOW, BLACK);
}

TEST_F(CMeterCellTest, RepeatedAlarmKeepsThePhase) {
    m_cell.SetAlarm(true);
    Tick(m_cell);
    // An unchanged timer id shows that the timer was not started again, and the maroon colours
    // that the phase was not reset. An alarm reported again with each reading must not stop the
    // blinking in its first phase.
    const int nTimerId = m_cell.BlinkTimerId();
    m_cell.SetAlarm(true);
    EXPECT_EQ(m_cell.BlinkTimerId(), nTimerId);
    ExpectColors(MAROON, MAROON);
}

TEST_F(CMeterCellTest, TooltipFollowsTheAlarmState) {
    struct Case {
        bool bAlarm;
        QString strTip;
    };
    // Goes on, off and on again, and so leaves the cell in alarm for the check after the loop.
    for (const Case& c : {Case{true, ALARM_TIP}, Case{false, NORMAL_TIP}, Case{true, ALARM_TIP}}) {
        m_cell.SetAlarm(c.bAlarm);
        EXPECT_EQ(m_cell.toolTip(), c.strTip) << "alarm " << c.bAlarm;
    }

    // New texts while in alarm show the new alarm text at once; a missing alarm text is the
    // normal one.
    m_cell.SetTips(QStringLiteral("Status"));
    EXPECT_EQ(m_cell.toolTip(), QStringLiteral("Status"));
    m_cell.SetAlarm(false);
    EXPECT_EQ(m_cell.toolTip(), QStringLiteral("Status"));
}

TEST_F(CMeterCellTest, BlankingEmptiesTheCellInSystemColours) {
    // Raised first so that blanking has a running timer, an alarm tooltip and alarm colours to
    // undo.
    m_cell.SetAlarm(true);
    m_cell.Enable(false);
    EXPECT_FALSE(m_cell.isEnabled());
    EXPECT_TRUE(m_cell.text().isEmpty());
    EXPECT_FALSE(m_cell.IsAlarm());
    EXPECT_EQ(m_cell.BlinkTimerId(), 0);
    EXPECT_EQ(m_cell.toolTip(), NORMAL_TIP);
    ExpectColors(SysColor(QPalette::ButtonText), SysColor(QPalette::Button));

    // Blanking a blank cell leaves it alone.
    m_cell.setText(QStringLiteral("x"));
    m_cell.Enable(false);
    EXPECT_EQ(m_cell.text(), QStringLiteral("x"));

    m_cell.Enable(true);
    EXPECT_TRUE(m_cell.isEnabled());
    ExpectColors(YELLOW, BLACK);
    // The earlier alarm was dropped by the blanking, so it has to be raised anew after enabling.
    m_cell.SetAlarm(true);
    ExpectColors(WHITE, RED);
}

TEST_F(CMeterCellTest, EnablingAnEnabledCellKeepsItsColours) {
    // A colour other than the default yellow, which would come back if enabling an enabled cell
    // set its colours again.
    m_cell.SetTextColor(WHITE);
    m_cell.Enable(true);
    EXPECT_EQ(m_cell.CurrentTextColor(), WHITE);
}

TEST_F(CMeterCellTest, EnableLooksAtTheCellsOwnStateNotItsParents) {
    QWidget parent;
    CMeterCell* pCell = new CMeterCell(&parent);
    pCell->setText(QStringLiteral("5 "));
    // In Qt a child of a disabled widget reports isEnabled() as false. If Enable trusted that, it
    // would take the cell for blank and leave "5 " in it; once the parent is enabled again, the
    // old value would show.
    parent.setEnabled(false);
    pCell->Enable(false);
    EXPECT_TRUE(pCell->text().isEmpty());
    parent.setEnabled(true);
    EXPECT_FALSE(pCell->isEnabled());
    pCell->Enable(true);
    EXPECT_TRUE(pCell->isEnabled());
}

TEST_F(CMeterCellTest, StatusStyleIsRedOnButtonFaceForGood) {
    // Read from the palette, since the button face differs between desktops.
    const QColor face = SysColor(QPalette::Button);
    m_cell.Enable(false);
    // Switching the status look on also enables the cell.
    m_cell.SetStatusStyle(true);
    EXPECT_TRUE(m_cell.isEnabled());
    ExpectColors(RED, face);

    m_cell.SetAlarm(true);
    ExpectColors(RED, face);
    Tick(m_cell);
    // Text in the background's colour: the status blinks by vanishing, with no maroon phase.
    ExpectColors(face, face);
    m_cell.SetAlarm(false);

    // Blanked and enabled again, the cell comes back in the status look.
    m_cell.SetStatusStyle(false);
    EXPECT_FALSE(m_cell.isEnabled());
    EXPECT_TRUE(m_cell.text().isEmpty());
    m_cell.Enable(true);
    ExpectColors(RED, face);
}

TEST_F(CMeterCellTest, FormatsPrintfStyleUpTo255Characters) {
    m_cell.Format("%c%d.%d ", '-', 21, 5);
    EXPECT_EQ(m_cell.text(), QStringLiteral("-21.5 "));
    m_cell.Format("%s", "ZWARCIE");
    EXPECT_EQ(m_cell.text(), QStringLiteral("ZWARCIE"));

    // A text of 300 characters is cut to the first 255, not refused.
    const std::string strLong(300, 'x');
    m_cell.Format("%s", strLong.c_str());
    EXPECT_EQ(m_cell.text().size(), 255);
}

TEST_F(CMeterCellTest, ScreenReadersHearTheValueAndTheTooltip) {
    QAccessibleInterface* pInterface = QAccessible::queryAccessibleInterface(&m_cell);
    ASSERT_NE(pInterface, nullptr);
    EXPECT_EQ(pInterface->text(QAccessible::Name), QStringLiteral("21.5 "));
    EXPECT_EQ(pInterface->text(QAccessible::Description), NORMAL_TIP);
    // A name set by the program takes the place of the value as what is read out.
    m_cell.setAccessibleName(QStringLiteral("Temperatura, wejście 1"));
    EXPECT_EQ(pInterface->text(QAccessible::Name), QStringLiteral("Temperatura, wejście 1"));
}

} // namespace
