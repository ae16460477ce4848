/*
 * Shows a finished statistics text in a read-only box with a copy and a close button. The text is
 * set once in the constructor and the box is its only store, so copying reads it back from there.
 */
#include "graph/GraphStatisticsDlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Room for the longest lines (a gap with its two instants) and a screenful of them.
constexpr int TEXT_COLUMNS = 64;
constexpr int TEXT_LINES = 24;

} // namespace

// The widgets get the dialog as parent, directly or through the layout, and are deleted with it.
CGraphStatisticsDlg::CGraphStatisticsDlg(const QString& strText, QWidget* pParent)
    : QDialog(pParent) {
    setWindowTitle(QStringLiteral("Statystyka"));
    m_pText = new QPlainTextEdit(this);
    m_pText->setReadOnly(true);
    // Read-only, yet reachable and selectable from the keyboard.
    m_pText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Long gap lines scroll sideways instead of breaking, which keeps one gap to a line.
    m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pText->setPlainText(strText);
    m_pText->setAccessibleName(QStringLiteral("Statystyka"));
    const QFontMetrics metrics(m_pText->font());
    m_pText->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('8')) * TEXT_COLUMNS,
                            metrics.lineSpacing() * TEXT_LINES);

    m_pCopy = new QPushButton(QStringLiteral("&Kopiuj"), this);
    m_pCopy->setAccessibleName(QStringLiteral("Kopiuj"));
    // Copies the whole text, whatever part is selected.
    connect(m_pCopy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(Text()); });
    auto* pClose = new QPushButton(QStringLiteral("Zamknij"), this);
    pClose->setAccessibleName(QStringLiteral("Zamknij"));
    pClose->setDefault(true);
    connect(pClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(m_pCopy);
    pButtons->addWidget(pClose);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pText);
    pLayout->addLayout(pButtons);
    // Puts the keyboard in the text, not on a button.
    m_pText->setFocus();
}

QString CGraphStatisticsDlg::Text() const {
    return m_pText->toPlainText();
}
