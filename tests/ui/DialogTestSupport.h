#pragma once
// What the dialog tests share: one offscreen application for the test program, controls
// found by their numbers, and answers to the modal boxes that the code under test shows.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

inline QApplication& OffscreenApp() {
    static int s_argc = 1;
    static char s_name[] = "orvex-test";
    static char* s_argv[] = {s_name, nullptr};
    static QApplication* s_pApp = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(s_argc, s_argv);
    }();
    return *s_pApp;
}

// The control with the given number among the widget's children.
template <class T>
T* Control(const QWidget& parent, int nNumber) {
    T* pControl = parent.findChild<T*>(QString::number(nNumber));
    EXPECT_NE(pControl, nullptr) << "control " << nNumber;
    return pControl;
}

// Every control of a dialog (its direct children, as a dialog template lists them) has an
// accessible name.
inline void ExpectAccessibleNames(const QWidget& dialog) {
    EXPECT_FALSE(dialog.accessibleName().isEmpty());
    for (const QWidget* pChild : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (pChild->isWindow() || pChild->inherits("QSizeGrip"))
            continue;
        EXPECT_FALSE(pChild->accessibleName().isEmpty())
            << pChild->metaObject()->className() << " " << pChild->objectName().toStdString();
    }
}

// While it lives, answers every message box with its default button and keeps what each
// said; hands any other modal dialog to fnDialog (which should close it).
class CModalAnswerer {
public:
    struct Box {
        QMessageBox::Icon icon;
        QString strText;
    };

    explicit CModalAnswerer(std::function<void(QDialog&)> fnDialog = {})
        : m_fnDialog(std::move(fnDialog)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    const std::vector<Box>& Boxes() const { return m_boxes; }

private:
    void Poll() {
        QWidget* pModal = QApplication::activeModalWidget();
        if (auto* pBox = qobject_cast<QMessageBox*>(pModal)) {
            m_boxes.push_back({pBox->icon(), pBox->text()});
            pBox->done(QMessageBox::Ok);
        } else if (auto* pDialog = qobject_cast<QDialog*>(pModal); pDialog && m_fnDialog) {
            m_fnDialog(*pDialog);
        }
    }

    std::function<void(QDialog&)> m_fnDialog;
    std::vector<Box> m_boxes;
    QTimer m_timer;
};
