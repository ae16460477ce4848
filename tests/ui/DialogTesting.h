#pragma once
// Driving the program's dialogs from a test: a QApplication on the offscreen platform, a
// driver that answers the message boxes an action shows (recording what they said) and acts
// on the dialogs it opens, one step per dialog, from the event loop the dialog runs; controls
// found by their numbers and their accessible names checked; typing and clicking as a user
// does; and the lines a configuration store writes.

#include "config/IniFile.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Texts in failure messages as text rather than as bytes.
inline void PrintTo(const QString& strText, std::ostream* pOut) {
    *pOut << '"' << strText.toStdString() << '"';
}

// A QApplication for the test's lifetime, unless one exists already.
class CTestApplication {
public:
    CTestApplication() {
        if (QApplication::instance())
            return;
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_pApp = std::make_unique<QApplication>(m_argc, m_argv);
    }

private:
    int m_argc = 1;
    char m_name[8] = "test_ui";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_pApp;
};

struct ShownMessage {
    QString strTitle;
    QString strText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString strAccessibleName;
};

class CModalDriver {
public:
    // When the topmost modal window is a T that no earlier step acted on while it was still
    // up, fnAct runs on it from the event loop. Steps run in the order they were added.
    template <class T>
    CModalDriver& On(std::function<void(T*)> fnAct) {
        m_steps.push_back({[](QWidget* pWidget) { return qobject_cast<T*>(pWidget) != nullptr; },
                           [fnAct](QWidget* pWidget) { fnAct(qobject_cast<T*>(pWidget)); }});
        return *this;
    }

    // Runs fnAction. Every message box shown meanwhile is recorded and answered with its
    // default button; every other modal window is left to the steps. A window still open
    // after a generous time fails the test and is closed, so a fault cannot hang it.
    void Run(const std::function<void()>& fnAction) {
        QTimer poll;
        QElapsedTimer elapsed;
        elapsed.start();
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this, &elapsed] { Poll(elapsed); });
        poll.start();
        fnAction();
        poll.stop();
    }

    // The next message box is answered with this button instead of its default; answers
    // are used in the order they were given.
    CModalDriver& Answer(QMessageBox::StandardButton button) {
        m_answers.push_back(button);
        return *this;
    }

    const std::vector<ShownMessage>& Messages() const { return m_messages; }
    bool AllStepsRan() const { return m_nNext == m_steps.size(); }

private:
    void Poll(const QElapsedTimer& elapsed) {
        QWidget* pModal = QApplication::activeModalWidget();
        if (!pModal || !pModal->isVisible())
            return;
        if (auto* pBox = qobject_cast<QMessageBox*>(pModal)) {
            m_messages.push_back(
                {pBox->windowTitle(), pBox->text(), pBox->icon(), pBox->accessibleName()});
            QAbstractButton* pButton = pBox->defaultButton();
            if (m_nNextAnswer < m_answers.size())
                pButton = pBox->button(m_answers[m_nNextAnswer++]);
            if (!pButton && !pBox->buttons().isEmpty())
                pButton = pBox->buttons().first();
            if (pButton)
                pButton->click();
            return;
        }
        if (elapsed.elapsed() > TIMEOUT_MS) {
            ADD_FAILURE() << "modal window " << pModal->objectName().toStdString() << " still open";
            if (auto* pDialog = qobject_cast<QDialog*>(pModal))
                pDialog->done(QDialog::Rejected);
            else
                pModal->close();
            return;
        }
        // A window whose act is still running (it may have opened a message box or another
        // dialog) is not handed to the next step until the act has returned.
        for (const QPointer<QWidget>& pActing : m_acting) {
            if (pActing == pModal)
                return;
        }
        if (m_nNext >= m_steps.size() || !m_steps[m_nNext].fnMatches(pModal))
            return;
        const auto fnAct = m_steps[m_nNext++].fnAct;
        m_acting.push_back(pModal);
        QPointer<QWidget> guard(pModal);
        QTimer::singleShot(0, pModal, [this, fnAct, guard] {
            if (guard)
                fnAct(guard.data());
            m_acting.removeOne(guard);
        });
    }

    struct Step {
        std::function<bool(QWidget*)> fnMatches;
        std::function<void(QWidget*)> fnAct;
    };

    static constexpr qint64 TIMEOUT_MS = 20000;
    std::vector<Step> m_steps;
    std::size_t m_nNext = 0;
    std::vector<ShownMessage> m_messages;
    std::vector<QMessageBox::StandardButton> m_answers;
    std::size_t m_nNextAnswer = 0;
    QList<QPointer<QWidget>> m_acting;
};

// The control numbered nId in window pRoot. Numbers count within one dialog, so the
// dialogs that pRoot owns (with numbers of their own) are not searched.
template <class T>
T* Control(const QWidget* pRoot, int nId) {
    for (T* pControl : pRoot->findChildren<T*>(QString::number(nId))) {
        if (pControl->window() == pRoot)
            return pControl;
    }
    ADD_FAILURE() << "no control " << nId << " in " << pRoot->objectName().toStdString();
    return nullptr;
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

// Replaces an edit's text by typing, as a user would (a disabled edit takes nothing). Each
// character goes as the text of one key press, so any letter can be typed.
inline void Type(QWidget* pEdit, const QString& strText) {
    QTest::keyClick(pEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pEdit, Qt::Key_Delete);
    for (const char32_t c : strText.toUcs4())
        QTest::sendKeyEvent(QTest::Click, pEdit, Qt::Key_unknown, QString::fromUcs4(&c, 1),
                            Qt::NoModifier);
}

// Presses a button with the mouse (a disabled one does not react).
inline void Press(QAbstractButton* pButton) {
    QTest::mouseClick(pButton, Qt::LeftButton);
}

// Toggles a check box with the space bar, as clicking it would.
inline void Toggle(QAbstractButton* pBox) {
    QTest::keyClick(pBox, Qt::Key_Space);
}

// Toggles a check box, or chooses a radio button, through its accessibility action, as
// screen readers and UI automation over AT-SPI do: no click, no key.
inline void ToggleByAccessibility(QAbstractButton* pButton) {
    QAccessibleInterface* pAccessible = QAccessible::queryAccessibleInterface(pButton);
    ASSERT_NE(pAccessible, nullptr);
    ASSERT_NE(pAccessible->actionInterface(), nullptr);
    pAccessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// The lines of the file the store writes, without their line ends.
inline std::vector<std::string> SavedLines(CIniFile& store) {
    store.Save(false);
    std::vector<std::string> lines;
    std::istringstream in(ReadBytes(store.GetPath()));
    for (std::string strLine; std::getline(in, strLine);) {
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        lines.push_back(strLine);
    }
    return lines;
}

// Points $HOME at a folder of the test while it lives.
class CHomeFolder {
public:
    explicit CHomeFolder(const std::string& strHome) {
        if (const char* pszOld = std::getenv("HOME")) {
            m_strOld = pszOld;
            m_bHadOld = true;
        }
        std::filesystem::create_directories(strHome);
        setenv("HOME", strHome.c_str(), 1);
    }
    ~CHomeFolder() {
        if (m_bHadOld)
            setenv("HOME", m_strOld.c_str(), 1);
        else
            unsetenv("HOME");
    }
    CHomeFolder(const CHomeFolder&) = delete;
    CHomeFolder& operator=(const CHomeFolder&) = delete;

private:
    std::string m_strOld;
    bool m_bHadOld = false;
};
