#include "ui/MainFrame.h"

#include <QMdiArea>

CMainFrame::CMainFrame(QWidget* pParent) : QMainWindow(pParent) {
    setWindowTitle(QStringLiteral("Orvex"));
    setCentralWidget(new QMdiArea(this));
    resize(800, 600);
}
