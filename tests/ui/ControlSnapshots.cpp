// Draws the program's controls in their states and its pictures at several sizes into PNG files,
// for a person to look at (not a test). Usage: ui_control_snapshots FOLDER
// Run it once more with QT_SCALE_FACTOR=2 to see the controls on a high-density screen.

#include "ui/controls/ColorSwatch.h"
#include "ui/controls/MeterCell.h"
#include "ui/controls/Pictures.h"
#include "ui/controls/TextProgressCtrl.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTimerEvent>

#include <cstdio>
#include <cstdlib>

namespace {

// Draws two pictures for the eye: a grid of labelled controls and a sheet of icons, each saved as
// a PNG whose path is printed. ControlsPicture builds rows from small factories and grabs the
// finished panel, while PicturesSheet paints straight into an image. Tick sends a label its own
// blink timer's event, so a later blink phase can be drawn without waiting for the clock. main
// creates the QApplication before calling either, because widgets and pixmaps need one.
void Tick(CBlinkLabel& label) {
    QTimerEvent event(label.BlinkTimerId());
    QCoreApplication::sendEvent(&label, &event);
}

// The parent owns the cell. The text goes through "%s", so a percent sign in it would not be taken
// as a format.
CMeterCell* Cell(QWidget* pParent, const char* pszText) {
    auto* pCell = new CMeterCell(pParent);
    pCell->setFixedSize(40, 16);
    pCell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pCell->Format("%s", pszText);
    return pCell;
}

QString ControlsPicture(const QString& strFolder) {
    // Lives on the stack and owns every control below, so all of them are gone when the function
    // returns.
    QWidget panel;
    auto* pGrid = new QGridLayout(&panel);
    int nRow = 0;
    auto addRow = [&](const char* pszName, QWidget* pWidget) {
        pGrid->addWidget(new QLabel(QString::fromUtf8(pszName), &panel), nRow, 0);
        // The row number moves on only here, after the label has used it, so name and control
        // share a row. AlignLeft keeps the control from being stretched across the column.
        pGrid->addWidget(pWidget, nRow++, 1, Qt::AlignLeft);
    };

    addRow("normal", Cell(&panel, " 21.5 "));
    CMeterCell* pAlarm0 = Cell(&panel, "-12.3 ");
    pAlarm0->SetAlarm(true);
    addRow("alarm, phase 0", pAlarm0);
    CMeterCell* pAlarm1 = Cell(&panel, "-12.3 ");
    pAlarm1->SetAlarm(true);
    // sendEvent runs the handler before it returns, so this cell is one tick ahead of the phase 0
    // row.
    Tick(*pAlarm1);
    addRow("alarm, phase 1", pAlarm1);
    CMeterCell* pBlank = Cell(&panel, "");
    pBlank->Enable(false);
    addRow("blank", pBlank);
    CMeterCell* pStatus = Cell(&panel, "BRAK");
    pStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pStatus->SetStatusStyle(true);
    addRow("status style", pStatus);

    auto bar = [&](int nPos, const char* pszCaption, QColor color) {
        auto* pBar = new CTextProgressCtrl(&panel);
        pBar->setFrameStyle(QFrame::Box | QFrame::Plain);
        pBar->setFixedSize(394, 16);
        // A default QColor is invalid, which leaves the bar its own colours for the first row.
        if (color.isValid()) {
            pBar->SetBarColor(color);
            pBar->SetTextColor(color);
        }
        pBar->SetCaption(QString::fromUtf8(pszCaption));
        pBar->SetPos(nPos);
        return pBar;
    };
    addRow("progress, default colours", bar(37, "", QColor()));
    addRow("progress, transfer", bar(50, "Odczyt pamięci", QColor(0, 0, 255)));
    addRow("progress, retry", bar(75, "Powtórka operacji (75%)", QColor(255, 0, 0)));
    addRow("progress, full", bar(100, "", QColor(0, 0, 255)));

    auto* pSwatches = new QWidget(&panel);
    auto* pRow = new QHBoxLayout(pSwatches);
    pRow->setContentsMargins(0, 0, 0, 0);
    for (QColor color : {QColor(0, 0, 255), QColor(255, 0, 0), QColor(0, 128, 0)}) {
        auto* pSwatch = new CColorSwatch(pSwatches);
        pSwatch->setFixedSize(49, 16);
        pSwatch->SetColor(color);
        pRow->addWidget(pSwatch);
    }
    addRow("colour swatches", pSwatches);

    panel.show();
    // Lets the layout and other pending events finish before the panel is grabbed.
    QApplication::processEvents();
    const QString strPath = strFolder + QStringLiteral("/controls.png");
    panel.grab().save(strPath);
    return strPath;
}

// Each picture at 16, 32 and 64 pixels on a light bar, then its 16 and 32 pixel renderings
// magnified so that every pixel shows.
QString PicturesSheet(const QString& strFolder) {
    std::vector<std::pair<QString, QIcon>> icons;
    for (int nCommand : TOOLBAR_MAIN_COMMANDS)
        if (nCommand != 0)
            icons.emplace_back(QString::number(nCommand), ToolbarIcon(nCommand));
    icons.emplace_back(QStringLiteral("131-0"), TabIcon(0));
    icons.emplace_back(QStringLiteral("131-1"), TabIcon(1));
    icons.emplace_back(QStringLiteral("orvex"), ProgramIcon());
    for (int nLevel = 0; nLevel < 4; ++nLevel)
        icons.emplace_back(QStringLiteral("tray-%1").arg(nLevel), TrayIcon(nLevel));

    const int nRowHeight = 200;
    // Each icon takes 200 pixels and the last 200 hold the two warning pictures: from 4, two steps
    // of 92 end at 188.
    QImage sheet(1000, int(icons.size()) * nRowHeight + 200, QImage::Format_RGB32);
    sheet.fill(QColor(239, 239, 239));
    QPainter painter(&sheet);
    int y = 4;
    for (const auto& [strName, icon] : icons) {
        painter.setPen(Qt::black);
        painter.drawText(4, y + 14, strName);
        int x = 60;
        for (int nSize : {16, 32, 64}) {
            painter.drawPixmap(x, y, icon.pixmap(nSize, nSize));
            x += nSize + 12;
        }
        for (int nSize : {16, 32}) {
            const QImage image = icon.pixmap(nSize, nSize).toImage();
            // 16 pixels are magnified 12 times and 32 pixels 6 times, so both squares are 192 wide
            // and fit the 200 pixel row.
            const int nZoom = 192 / nSize;
            painter.fillRect(x, y, nSize * nZoom, nSize * nZoom, Qt::white);
            // No smoothing hint is set on the painter, so enlarged pixels keep hard edges.
            painter.drawImage(QRect(x, y, nSize * nZoom, nSize * nZoom), image);
            x += nSize * nZoom + 12;
        }
        y += nRowHeight;
    }
    for (qreal dRatio : {1.0, 2.0}) {
        const QImage warning = LogWarningPicture(dRatio).toImage();
        painter.drawImage(QPoint(4, y), warning);
        // 6 at ratio 1 and 3 at ratio 2, so a picture with doubled pixels comes out equally large.
        const int nZoom = 6 / int(dRatio);
        painter.drawImage(QRect(180, y, warning.width() * nZoom, warning.height() * nZoom),
                          warning);
        y += 14 * 6 + 8;
    }
    painter.end();
    const QString strPath = strFolder + QStringLiteral("/pictures.png");
    sheet.save(strPath);
    return strPath;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_control_snapshots FOLDER\n");
        return 2;
    }
    // The 0 keeps a platform already chosen in the environment. It must come before QApplication,
    // which reads the variable as it starts.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    const QString strFolder = QString::fromLocal8Bit(argv[1]);
    std::printf("%s\n", qPrintable(ControlsPicture(strFolder)));
    std::printf("%s\n", qPrintable(PicturesSheet(strFolder)));
    return 0;
}
