/*
 * Builds a fixed-size dialog from a read-only text, a link to the help page and a closing button.
 * The constructor does all the setup, and the layout is given in dialog units derived from the
 * dialog's font. The text's viewport sends its events through eventFilter, which swallows left and
 * right clicks and returns the focus to the button, while wheel and keyboard scrolling still work.
 */
#include "about/PromoDlg.h"

#include "about/HelpPage.h"
#include "about/LinkStatic.h"
#include "widgets/DialogUnits.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBrowser>

namespace {

// The promotional text: the program's own words, shown read-only.
const char* const PROMO_HTML = R"(
<h2>Meteka – oprogramowanie Kamso</h2>
<p>Dziękujemy za wybór programu <b>Orvex</b>, programu obsługi koncentratorów Orvex.
Orvex na bieżąco odczytuje wilgotność, temperaturę i ciśnienie z czujników
podłączonych do koncentratorów (do ośmiu koncentratorów po szesnaście wejść),
zapisuje pomiary w plikach danych, pobiera zawartość pamięci rejestracji,
rysuje wykresy, tworzy raporty i prowadzi raport zdarzeń.</p>
<p>Firma Meteka przygotowuje także program <b>Kamso</b>. O Kamso i innych
programach firmy Meteka zapytaj dostawcę swoich koncentratorów Orvex.</p>
<h3>Na początek</h3>
<ul>
<li><b>Orvex › Konfiguracja ...</b> – porty, do których są podłączone koncentratory,
ich nazwy i nazwy wejść (zmiany obowiązują od następnego uruchomienia).</li>
<li><b>Orvex › Opcje ...</b> – katalog na pliki z danymi i rejestracja po stronie PC.</li>
<li><b>Orvex › Nowe okno</b> – okno wyników pomiarów, wykres lub raport z pliku danych.</li>
<li>Przycisk <b>log</b> na pasku narzędzi otwiera raport zdarzeń; gdy na pasku stanu
miga napis „Sprawdź log”, czekają w nim nowe ostrzeżenia.</li>
</ul>
<p>Więcej informacji znajdziesz na stronie pomocy programu: kliknij odnośnik
pod tym tekstem.</p>
<p>To okno nie pojawi się przy starcie, jeśli w oknie <b>Opcje</b> zaznaczysz pole
„Nie pokazuj informacji o programie Kamso przy starcie”.</p>
)";

} // namespace

CPromoDlg::CPromoDlg(QWidget* pParent) : QDialog(pParent) {
    setObjectName(QString::number(IDD_PROMO));
    setWindowTitle(QStringLiteral("Meteka - promocja Kamso"));
    setAccessibleName(windowTitle());
    const CDialogUnits units(font());
    setFixedSize(units.Size(355, 290));

    m_pText = new QTextBrowser(this);
    m_pText->setObjectName(QString::number(IDC_PROMO_TEXT));
    m_pText->setGeometry(units.Rect(2, 2, 351, 258));
    // The browser must not follow links itself; the separate link control below does the opening.
    m_pText->setOpenLinks(false);
    m_pText->setTextInteractionFlags(Qt::NoTextInteraction);
    m_pText->setContextMenuPolicy(Qt::NoContextMenu);
    // Reached with the keyboard to scroll it, never by a click.
    m_pText->setFocusPolicy(Qt::TabFocus);
    // The literal holds Polish letters, so it is decoded explicitly as UTF-8.
    m_pText->setHtml(QString::fromUtf8(PROMO_HTML));
    m_pText->setAccessibleName(windowTitle());
    // A scroll area gets its mouse events on the viewport, so a filter on the browser itself would
    // miss them. The filter uses m_pClose, which is set before the user can click.
    m_pText->viewport()->installEventFilter(this);

    m_pLink = new CLinkStatic(QStringLiteral("Kliknij, aby uzyskać więcej informacji w internecie"),
                              this);
    m_pLink->setObjectName(QString::number(IDC_PROMO_LINK));
    m_pLink->setGeometry(units.Rect(11, 271, 245, 8));

    m_pClose = new QPushButton(QStringLiteral("Zamknij"), this);
    m_pClose->setObjectName(QStringLiteral("1"));
    m_pClose->setAccessibleName(m_pClose->text());
    m_pClose->setGeometry(units.Rect(298, 269, 50, 14));
    // Enter activates this button unless the focused control takes the key itself, as the link
    // does.
    m_pClose->setDefault(true);
    m_pClose->setFocus();
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::accept);
    // The two calls chain the keyboard order: button, link, text.
    setTabOrder(m_pClose, m_pLink);
    setTabOrder(m_pLink, m_pText);

    // The caption is not empty, so it stays and the address becomes the tooltip. SetUrl also
    // shrinks the control to its caption, keeping the top left corner set above.
    m_pLink->SetUrl(HelpPageUrl().toString());
}

bool CPromoDlg::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched != m_pText->viewport())
        return QDialog::eventFilter(pWatched, pEvent);
    switch (pEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(pEvent)->button();
        // Returning false lets the viewport handle the event as usual.
        if (button != Qt::LeftButton && button != Qt::RightButton)
            return false;
        // The dialog's focus, which rests on its button.
        m_pClose->setFocus();
        // Returning true ends the event here, so the browser never sees the click.
        return true;
    }
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}
