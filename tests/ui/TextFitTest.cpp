// Every window and dialog of the program shows its labels, buttons, check boxes, radio buttons
// and group box titles whole: each text is measured in its widget's font and compared with
// the room its widget gives it. CTest runs this at 1x and again with QT_SCALE_FACTOR=2, where
// fonts round differently.

#include "DialogTesting.h"
#include "about/AboutBox.h"
#include "about/PromoDlg.h"
#include "app/AppCore.h"
#include "app/TerminationSignals.h"
#include "device/AlarmDlg.h"
#include "device/DeviceSettings.h"
#include "device/LogModeDlg.h"
#include "device/TransferDlg.h"
#include "device/TransferJob.h"
#include "dialogs/ConfigDlg.h"
#include "dialogs/EventLogDlg.h"
#include "dialogs/InputNamesDlg.h"
#include "dialogs/MqttDlg.h"
#include "dialogs/OptionsDlg.h"
#include "eventlog/EventLog.h"
#include "graph/GraphChildFrame.h"
#include "graph/GraphSettingsDlg.h"
#include "graph/GraphStatisticsDlg.h"
#include "graph/GraphView.h"
#include "program/OrvexApp.h"
#include "report/ExportDlg.h"
#include "report/ReportChildFrame.h"
#include "support/GraphDatFile.h"
#include "support/RecordingContextFake.h"
#include "ui/HelpWindow.h"
#include "ui/MainFrame.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// A text as drawn: a mnemonic's "&" is not shown, "&&" shows one "&".
QString Shown(QString strText) {
    // The pair is parked as a control character first, since removing single ampersands would
    // otherwise delete it too. "Save && &Close" becomes "Save \x01 Close" and then "Save & Close".
    strText.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    strText.remove(QLatin1Char('&'));
    strText.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return strText;
}

// Gives the text raw, with its ampersands, and the object name, so that the widget can be found
// from the failure message alone.
std::string Describe(const QWidget& widget, const QString& strText, const QSize& need,
                     const QRect& room) {
    return std::string(widget.metaObject()->className()) + " " + widget.objectName().toStdString() +
           " \"" + strText.toStdString() + "\" needs " + std::to_string(need.width()) + "x" +
           std::to_string(need.height()) + ", has " + std::to_string(room.width()) + "x" +
           std::to_string(room.height());
}

// Metrics of a widget's font as its text is drawn: at 2x the glyphs are hinted at twice the
// pixel size and may take more room than the font's metrics at 1x say.
class CDrawnMetrics {
public:
    // Scales the copied font to device pixels. A font sized in points reports a pixel size of -1,
    // so the branch scales whichever unit the font was set in: 9 points at 2x become 18, and 13
    // pixels at 1.5x become 19.5, rounded to 20.
    CDrawnMetrics(const QWidget& widget, const QFont& font)
        : m_dRatio(widget.devicePixelRatioF()), m_font(font) {
        if (m_font.pixelSize() > 0)
            m_font.setPixelSize(qRound(m_font.pixelSize() * m_dRatio));
        else
            m_font.setPointSizeF(m_font.pointSizeF() * m_dRatio);
    }

    int Advance(const QString& strText) const {
        return Logical(QFontMetricsF(m_font).horizontalAdvance(strText));
    }
    int Height() const { return Logical(QFontMetricsF(m_font).height()); }
    // The text's extent within nWidth, word-wrapped when bWrap is set.
    QSize Extent(const QString& strText, bool bWrap, int nWidth) const {
        // The font is already scaled, so the wrapping width has to be scaled as well. Without
        // wrapping the room is practically endless, and only line breaks in the text itself start
        // a new line.
        const QRectF room(0, 0, bWrap ? nWidth * m_dRatio : 1e6, 1e6);
        const QRectF extent =
            QFontMetricsF(m_font).boundingRect(room, bWrap ? Qt::TextWordWrap : 0, strText);
        return QSize(Logical(extent.width()), Logical(extent.height()));
    }

private:
    // At 1x the metrics are the ones Qt lays out with; at 2x half the drawn size, rounded up.
    int Logical(qreal dDevice) const {
        // The 0.01 keeps tiny fractions from costing a whole pixel: at 2x, 100.01 gives 49.995 and
        // so 50, while 101 gives 50.49 and so 51.
        return m_dRatio == 1.0 ? qRound(dDevice) : int(std::ceil(dDevice / m_dRatio - 0.01));
    }

    qreal m_dRatio;
    QFont m_font;
};

// The size a label's text takes in the label's room, word-wrapped where the label wraps.
QSize LabelTextSize(const QLabel& label, const QRect& room) {
    // Follows the label's own choice of format, where AutoText is guessed from the text. Measuring
    // markup as plain text would count the tags.
    const bool bRich = label.textFormat() == Qt::RichText ||
                       (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (bRich) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        // A text document has a margin by default, which would be added to the size.
        document.setDocumentMargin(0);
        document.setHtml(label.text());
        // The width must be set before the sizes are read, because it decides the line breaks and
        // with them the height.
        if (label.wordWrap())
            document.setTextWidth(room.width());
        // Rounds up by truncation: 40.2 becomes 41, while 40.0 stays 40.
        return QSize(int(document.idealWidth() + 0.99), int(document.size().height() + 0.99));
    }
    // A label treats "&" as a mnemonic only when it has a buddy; otherwise the character is drawn
    // and has to be measured.
    const QString strText = label.buddy() ? Shown(label.text()) : label.text();
    return CDrawnMetrics(label, label.font()).Extent(strText, label.wordWrap(), room.width());
}

// Where a check box, a radio button or a push button draws its text.
QRect ButtonTextRoom(const QAbstractButton& button) {
    // The style is asked for the rectangle, so indicators, frames and paddings are those of the
    // style in use. The option is filled here by hand because the widgets' own initStyleOption is
    // protected.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&button))
        element = QStyle::SE_RadioButtonContents;
    else if (auto* pPush = qobject_cast<const QPushButton*>(&button)) {
        // A style may reserve a border for the default button's mark, which narrows the contents,
        // so the option must say that the button can become the default.
        if (pPush->isDefault() || pPush->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    QRect room = button.style()->subElementRect(element, &option, &button);
    // The contents rectangle covers icon and text together. The icon's width and a gap of 4 come
    // off the left: a 16-pixel icon leaves 20 less for the text.
    if (!button.icon().isNull())
        room.setLeft(room.left() + button.iconSize().width() + 4);
    return room;
}

// One line per text of the window that its widget cuts; none when all fit.
std::vector<std::string> CutTexts(const QWidget& window) {
    std::vector<std::string> cut;
    for (const QWidget* pWidget : window.findChildren<QWidget*>()) {
        // The search is recursive and also finds widgets in child windows, which are left out
        // here. isVisibleTo skips what is hidden within the window, such as controls on a page not
        // shown.
        if (pWidget->window() != &window || !pWidget->isVisibleTo(&window))
            continue;
        if (auto* pLabel = qobject_cast<const QLabel*>(pWidget)) {
            if (pLabel->text().isEmpty())
                continue;
            // The label's margin is not part of contentsRect, so it is taken off each side
            // separately.
            const int nMargin = pLabel->margin();
            const QRect room =
                pLabel->contentsRect().adjusted(nMargin, nMargin, -nMargin, -nMargin);
            const QSize need = LabelTextSize(*pLabel, room);
            if (need.width() > room.width() || need.height() > room.height())
                cut.push_back(Describe(*pLabel, pLabel->text(), need, room));
        } else if (auto* pButton = qobject_cast<const QAbstractButton*>(pWidget)) {
            // Other kinds of button, tool buttons for example, are passed over, since
            // ButtonTextRoom has style elements for these three only.
            if (pButton->text().isEmpty() || !(qobject_cast<const QPushButton*>(pButton) ||
                                               qobject_cast<const QCheckBox*>(pButton) ||
                                               qobject_cast<const QRadioButton*>(pButton)))
                continue;
            const QRect room = ButtonTextRoom(*pButton);
            const CDrawnMetrics metrics(*pButton, pButton->font());
            // The height is that of a single line, so a button text with line breaks would be
            // measured wrongly in both directions.
            QSize need(metrics.Advance(Shown(pButton->text())), metrics.Height());
            // A push button's text that nearly touches its frame reads as cut: an average
            // character of air on each side.
            if (qobject_cast<const QPushButton*>(pButton))
                need.rwidth() += 2 * pButton->fontMetrics().averageCharWidth();
            // For a push button whose text measures 50 with an average character of 6, the width
            // needed is 62; a check box or radio button needs just the 50.
            if (need.width() > room.width() || need.height() > room.height())
                cut.push_back(Describe(*pButton, pButton->text(), need, room));
        } else if (auto* pGroup = qobject_cast<const QGroupBox*>(pWidget)) {
            if (pGroup->title().isEmpty())
                continue;
            QStyleOptionGroupBox option;
            option.initFrom(pGroup);
            option.text = pGroup->title();
            option.lineWidth = 1;
            option.textAlignment = pGroup->alignment();
            // The style places the title according to these parts and to the alignment, so both
            // must be set before the rectangle is asked for.
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect label = pGroup->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                                QStyle::SC_GroupBoxLabel, pGroup);
            const CDrawnMetrics metrics(*pGroup, pGroup->font());
            const QSize need(metrics.Advance(Shown(pGroup->title())), metrics.Height());
            // The title's room ends where the box ends.
            const QRect room(label.left(), label.top(), pGroup->width() - label.left(),
                             label.height());
            // Only the width is compared. A title starting at 9 in a box 100 wide has 91 pixels;
            // the height comes from the style and is merely reported.
            if (need.width() > room.width())
                cut.push_back(Describe(*pGroup, pGroup->title(), need, room));
        }
    }
    return cut;
}

// With ORVEX_FIT_SNAPSHOTS naming a folder, each window checked is also drawn there as a PNG
// file, for a person to look at.
void ExpectAllFit(QWidget& window, const char* pszWhat) {
    // Adds the window's name to each failure below, since the widget lines alone do not tell which
    // window they belong to.
    SCOPED_TRACE(pszWhat);
    if (!window.isVisible())
        window.show();
    // Showing only queues part of the layout work; the sizes are read after the pending events
    // have run.
    QApplication::processEvents();
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print every
    // cut text.
    EXPECT_EQ(CutTexts(window), std::vector<std::string>{});
    if (const char* pszFolder = std::getenv("ORVEX_FIT_SNAPSHOTS")) {
        // The name becomes the file name: "graph zoomed with cursor" is saved as
        // graph-zoomed-with-cursor.png. The result of saving is not checked, so it does not affect
        // the test.
        QString strName = QString::fromUtf8(pszWhat);
        strName.replace(QLatin1Char(' '), QLatin1Char('-'));
        window.grab().save(QString::fromLocal8Bit(pszFolder) + QLatin1Char('/') + strName +
                           QStringLiteral(".png"));
    }
}

// Does no work; it exists because CTransferDlg takes a job in its constructor.
class CIdleJob : public CTransferJob {
protected:
    int Job(CConcentrator&, CLinkRequest&) override { return 1; }
};

class TextFitTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture for every test, so the application exists before the test
    // body creates its first widget and outlives the body's local windows.
    CTestApplication m_app;
};

TEST_F(TextFitTest, DialogsShowTheirTextsWhole) {
    // Holds functions rather than finished dialogs, so each dialog is made when its turn comes and
    // destroyed before the next. Those with settings fill them in before the window is first
    // shown.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
        {"configuration", [] { return std::make_unique<CConfigDlg>(); }},
        {"input names", [] { return std::make_unique<CInputNamesDlg>(); }},
        {"options", [] { return std::make_unique<COptionsDlg>(); }},
        {"MQTT publishing",
         [] {
             auto pDlg = std::make_unique<CMqttDlg>();
             pDlg->m_settings.bEnabled = true;
             pDlg->m_settings.strHost = "broker.example.pl";
             pDlg->m_settings.bTls = true;
             pDlg->m_settings.strCaFile = "/etc/orvex/ca.pem";
             return pDlg;
         }},
        {"logging mode",
         [] {
             auto pDlg = std::make_unique<CLogModeDlg>();
             // Gives the inputs modes 0, 1 and 2 in turn, so all three appear in the dialog.
             for (int i = 0; i < INPUT_COUNT; ++i)
                 pDlg->m_settings.modes[i] = i % 3;
             pDlg->m_settings.nPeriod = 15;
             return pDlg;
         }},
        {"alarm",
         [] {
             auto pDlg = std::make_unique<CAlarmDlg>();
             pDlg->m_settings.limits = AlarmLimitsFor(120);
             pDlg->m_settings.nPressureInputs = 2;
             pDlg->m_settings.nAlarmOutput = 1;
             return pDlg;
         }},
        {"graph settings", [] { return std::make_unique<CGraphSettingsDlg>(); }},
        {"export", [] { return std::make_unique<CExportDlg>(true); }},
        {"about", [] { return std::make_unique<CAboutBox>(); }},
        {"promotion", [] { return std::make_unique<CPromoDlg>(); }},
        {"help", [] { return std::make_unique<CHelpWindow>(); }},
    };
    for (const auto& [pszWhat, fnMake] : dialogs) {
        std::unique_ptr<QWidget> pDialog = fnMake();
        ExpectAllFit(*pDialog, pszWhat);
    }
}

// Also in a window made narrow, as on a small screen at 2x: long lines and names wrap.
TEST_F(TextFitTest, TheHelpPageNeedsNoSidewaysScrolling) {
    CHelpWindow help;
    help.show();
    auto* pBrowser = help.findChild<QTextBrowser*>();
    ASSERT_NE(pBrowser, nullptr);
    // The list is built before the first resize, so it holds the width the window opened with,
    // followed by 320.
    for (const int nWidth : {help.width(), 320}) {
        SCOPED_TRACE(nWidth);
        help.resize(nWidth, help.height());
        QApplication::processEvents();
        // The ideal width is what the laid-out text really takes up; a word or line that cannot
        // wrap would push it beyond the viewport.
        EXPECT_LE(pBrowser->document()->idealWidth(), pBrowser->viewport()->width());
        // The scroll bar's range follows the layout lazily, in steps of a longer page.
        QDeadlineTimer deadline(5000);
        // Events are handled in rounds of at most 50 ms until the range reaches 0 or five seconds
        // have passed; the expectation after the loop then decides. Checking once could read a
        // range left from the previous width.
        while (pBrowser->horizontalScrollBar()->maximum() != 0 && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(pBrowser->horizontalScrollBar()->maximum(), 0);
    }
}

TEST_F(TextFitTest, TheTransferWindowShowsItsLongestStepWhole) {
    // Declared before the window that refers to it, so that it is destroyed after it.
    CIdleJob job;
    CTransferDlg transfer(job);
    // The controls carry their numeric identifier as object name. Setting the labels directly
    // gives the texts to measure without a transfer running.
    transfer.findChild<QLabel*>(QString::number(IDC_TRANSFER_STEP))
        ->setText(QStringLiteral("Odczyt trybu rejestracji dla wejścia 16"));
    transfer.findChild<QLabel*>(QString::number(IDC_TRANSFER_STATE))
        ->setText(QStringLiteral("Czekaj, trwa transmisja ..."));
    ExpectAllFit(transfer, "transfer");
}

TEST_F(TextFitTest, TheEventLogViewerShowsItsTextsWhole) {
    // The folder and the core are declared before the viewer, so the viewer is gone before the log
    // file is removed.
    CTempFolder folder;
    const std::string strLog = folder / "raport.log";
    // One record follows the header, its time and text separated by tabs, so that the viewer has a
    // line to show.
    WriteBytes(strLog, std::string(EL_HEADER) + "2026-06-15 12:30:05\tUruchomienie programu\t\r\n");
    CAppCore core;
    CEventLogDlg viewer(core);
    viewer.SetPath(QString::fromStdString(strLog));
    ExpectAllFit(viewer, "event log");
}

TEST_F(TextFitTest, MessageBoxesShowTheirTextsWhole) {
    const QString strLong = QStringLiteral(
        "Nazwa koncentratora na porcie COM8 razem z nazwą wejścia 16 daje za długą nazwę pliku "
        "danych!");
    for (const auto& fnShow : std::vector<std::function<void()>>{
             [&] { ShowWarning(nullptr, strLong); },
             [] { ShowError(nullptr, QStringLiteral("Błąd otwarcia portu COM1\r\nSprawdź.")); },
             [] { (void)AskYesNo(nullptr, QStringLiteral("Skasować pamięć rejestracji ?")); }}) {
        // Each call blocks in the message box's own event loop, so the check has to run from a
        // timer inside that loop. A tick that comes before the box is up finds no modal box and
        // does nothing.
        int nChecked = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                EXPECT_EQ(CutTexts(*pBox), std::vector<std::string>{});
                ++nChecked;
                // done() takes any result code, so this one ends all three boxes, including those
                // that do not ask a question.
                pBox->done(QMessageBox::No);
            }
        });
        poll.start(5);
        fnShow();
        // Zero would mean that no box was ever seen, and the expectation on the texts would have
        // passed without running.
        EXPECT_EQ(nChecked, 1);
    }
}

TEST_F(TextFitTest, GraphAndReportWindowsShowTheirTextsWhole) {
    CTempFolder folder;
    const std::string strDat = folder / "Hala produkcyjna - We01.dat";
    WriteBytes(strDat, GraphDatBytes(3 * 1440, 1781510400, 60));
    CIniFile store(4);
    store.Open(folder / "orvexcfg.ini", false, true, true, false);
    CRecordingContextFake context;
    // Declared after the folder, the store and the context, so the area and the windows in it are
    // destroyed first, while what they were given still exists.
    QMdiArea area;
    area.resize(1280, 900);
    area.show();

    CGraphChildFrame* pGraph = CGraphChildFrame::Open(
        QString::fromStdString(strDat), {context, [] {}, store, &area}, [](CGraphView& view) {
            // The runner checks the settings dialog and accepts it in code, so no modal loop waits
            // for a user. It returns true, as after an accepted dialog.
            view.SetDialogRunner([](CGraphSettingsDlg& dialog) {
                ExpectAllFit(dialog, "graph settings over a file");
                dialog.accept();
                return true;
            });
        });
    ASSERT_NE(pGraph, nullptr);
    area.addSubWindow(pGraph)->show();
    ExpectAllFit(*pGraph, "graph");
    // Zoomed into a day, the cursor on a range record's instant, and the statistics of it.
    CGraphView& view = *pGraph->View();
    // Seconds from the start value given to GraphDatBytes: the view covers 86400 to 172800, the
    // second day, and the cursor stands at 86400 + 39000 = 125400, inside it. Moving the start
    // value means changing all of these lines.
    view.ZoomTo(1781510400 + 86400, 1781510400 + 2 * 86400);
    view.SetCursorAt(1781510400 + 86400 + 650 * 60);
    ExpectAllFit(*pGraph, "graph zoomed with cursor");
    CGraphStatisticsDlg* pStatistics = ShowGraphStatistics(*pGraph);
    ExpectAllFit(*pStatistics, "graph statistics");
    pStatistics->close();

    CReportChildFrame* pReport =
        CReportChildFrame::Open(QString::fromStdString(strDat), {context, [] {}});
    ASSERT_NE(pReport, nullptr);
    area.addSubWindow(pReport)->show();
    ExpectAllFit(*pReport, "report");
    // Closes the windows while the store, the context and the data file are still there.
    area.closeAllSubWindows();
}

// The program makes its own application object.
TEST(TextFit, TheMainWindowAndTheLiveWindowShowTheirTextsWhole) {
    // Qt reads the platform when the application object is constructed, so this must come first.
    // The test does without the TextFitTest fixture because a process can have only one
    // application object at a time.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    CTempFolder folder;
    const std::string strIni = folder / "orvexcfg.ini";
    // The slash binds tighter than the plus, so each path is complete before it is joined to the
    // text. Nothing creates "brak" in the new folder, so COM1 points to a device that does not
    // exist.
    WriteBytes(strIni, "[GLOBAL]\r\nPath=" + folder / "data" +
                           "\r\nLog=0\r\nKamso=1\r\nLogPeriod=60\r\nValid=Ok\r\n"
                           "[COM1]\r\nCOM1=1\r\nCOM1-Name=Hala produkcyjna\r\nCOM1-Device=" +
                           folder / "brak" + "\r\n");
    CTerminationSignals terminationSignals;
    // Qt keeps references to argc and argv, so they are locals declared before the application and
    // outlive it.
    int argc = 1;
    char name[] = "orvex";
    char* argv[] = {name, nullptr};
    COrvexApp app(argc, argv, terminationSignals);
    CModalDriver driver; // the missing port's message
    bool bStarted = false;
    // The start runs inside the driver because the message would otherwise block it; the result
    // comes out through the captured variable.
    driver.Run([&] { bStarted = app.InitInstance(strIni); });
    // Must hold before MainFrame() is dereferenced below.
    ASSERT_TRUE(bStarted);
    CMainFrame& frame = *app.MainFrame();
    frame.resize(1280, 960);
    ExpectAllFit(frame, "main window with the live window");
    app.ExitInstance(0);
}

} // namespace
