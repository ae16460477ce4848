/*
 * Tests the link control, the two dialogs that carry such a link, and the search for the help page
 * they open. The base fixture points the desktop's data folders at the build tree, and the derived
 * one adds a shown window with a single link on it. Clicks are simulated, and what they open lands
 * in a URL catcher; where no catcher exists, opening fails and the resulting message box is
 * checked. The environment variables belong to the whole process, so the fixture sets them anew
 * for each test.
 */
#include "about/AboutBox.h"
#include "about/HelpPage.h"
#include "about/LinkStatic.h"
#include "about/PromoDlg.h"
#include "support/TestFiles.h"
#include "ui/DialogTesting.h"
#include "widgets/DialogUnits.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Takes the file addresses that the code under test opens, in place of the desktop.
class CUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name, so Open has to remain a slot of a class with Q_OBJECT, and
    // the text here must match it.
    CUrlCatcher() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    // Hands file addresses back to the platform. The test of links that cannot be opened depends
    // on no handler being left over from an earlier test.
    ~CUrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }

    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.push_back(url); }
};

// The desktop's data folders hold only the build tree's share/ (where the build copies the
// help page), so the tests find the page as an installed program does.
class AboutTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so m_home already has its folder. The application
    // object exists by then too, so the variables count for lookups made from here on.
    AboutTest() {
        setenv("XDG_DATA_HOME", m_home.Path().c_str(), 1);
        setenv("XDG_DATA_DIRS", ORVEX_BUILD_SHARE_DIR, 1);
    }

    QString HelpCopy() const {
        return QString::fromUtf8(ORVEX_BUILD_SHARE_DIR "/orvex/help/orvex.html");
    }

    // Declared in the base fixture so that it exists before the widgets of derived fixtures and
    // outlives them; Qt allows no widget without an application object.
    CTestApplication m_app;
    CTempFolder m_home;
};

// A link on a window of its own, shown, with the pointer outside it.
class LinkStaticTest : public AboutTest {
protected:
    LinkStaticTest() {
        m_window.resize(400, 100);
        // The window is the parent and deletes the link, so m_pLink is never deleted here.
        m_pLink = new CLinkStatic(QStringLiteral("Pomoc programu"), &m_window);
        m_pLink->move(20, 20);
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        // Starts near the lower right corner of the 400 by 100 window, away from the link at (20,
        // 20), so that a later Hover really enters the link.
        QTest::mouseMove(&m_window, QPoint(390, 90));
    }

    void Hover() { QTest::mouseMove(m_pLink, m_pLink->rect().center()); }
    void Leave() { QTest::mouseMove(&m_window, QPoint(390, 90)); }

    QWidget m_window;
    CLinkStatic* m_pLink = nullptr;
};

TEST_F(LinkStaticTest, LooksLikeALinkAndFitsItsText) {
    const QString strUrl = QUrl::fromLocalFile(HelpCopy()).toString();
    m_pLink->SetUrl(strUrl);
    EXPECT_EQ(m_pLink->text(), "Pomoc programu");
    EXPECT_EQ(m_pLink->toolTip(), strUrl);
    EXPECT_EQ(m_pLink->GetUrl(), strUrl);
    EXPECT_TRUE(m_pLink->font().underline());
    EXPECT_EQ(m_pLink->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(m_pLink->TextColor(), QColor(0, 0, 0xEE));
    EXPECT_EQ(m_pLink->palette().color(QPalette::WindowText), QColor(0, 0, 0xEE));
    // The expected size is measured with the link's own font, so the test holds whatever font the
    // machine provides.
    EXPECT_EQ(m_pLink->size(), m_pLink->fontMetrics().size(Qt::TextSingleLine, "Pomoc programu"));
    EXPECT_EQ(m_pLink->pos(), QPoint(20, 20));
    EXPECT_FALSE(m_pLink->accessibleName().isEmpty());

    // A link without a text of its own shows its address.
    CLinkStatic bare(QString(), &m_window);
    bare.SetUrl(strUrl);
    EXPECT_EQ(bare.text(), strUrl);
}

TEST_F(LinkStaticTest, FittingKeepsTheEdgeItsAlignmentNames) {
    const QSize text = m_pLink->fontMetrics().size(Qt::TextSingleLine, m_pLink->text());
    // The link starts as a box of 300 by 60 at (10, 10) and shrinks to its text. For a text of 100
    // by 20, left keeps x at 10, centred gives 10 + (300 - 100) / 2 = 110, right gives 10 + 300 -
    // 100 = 210, and vertically centred gives y = 10 + (60 - 20) / 2 = 30.
    struct Case {
        Qt::Alignment alignment;
        QPoint expected;
    } cases[] = {
        {Qt::AlignLeft | Qt::AlignTop, {10, 10}},
        {Qt::AlignHCenter | Qt::AlignTop, {10 + (300 - text.width()) / 2, 10}},
        {Qt::AlignRight | Qt::AlignTop, {10 + 300 - text.width(), 10}},
        {Qt::AlignLeft | Qt::AlignVCenter, {10, 10 + (60 - text.height()) / 2}},
    };
    for (const Case& c : cases) {
        m_pLink->setAlignment(c.alignment);
        // Sets the large box again in each round, because the previous fit has shrunk it. The
        // alignment is set first, so FitToText finds both in place.
        m_pLink->setGeometry(10, 10, 300, 60);
        m_pLink->FitToText();
        EXPECT_EQ(m_pLink->geometry(), QRect(c.expected, text)) << int(c.alignment);
    }
    // With fitting switched off, an explicit FitToText must leave the box alone as well.
    m_pLink->SetFitToText(false);
    m_pLink->setGeometry(10, 10, 300, 60);
    m_pLink->FitToText();
    EXPECT_EQ(m_pLink->size(), QSize(300, 60));
}

TEST_F(LinkStaticTest, PointerOverItShowsTheHighlightColourAndLeavingRestoresIt) {
    // Read from the application's palette rather than written as a number, so the test follows the
    // style in use.
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    Hover();
    EXPECT_TRUE(m_pLink->IsOver());
    EXPECT_EQ(m_pLink->TextColor(), highlight);
    EXPECT_EQ(m_pLink->palette().color(QPalette::WindowText), highlight);
    Leave();
    EXPECT_FALSE(m_pLink->IsOver());
    EXPECT_EQ(m_pLink->TextColor(), QColor(0, 0, 0xEE));
}

TEST_F(LinkStaticTest, AnOpenedLinkTurnsToTheVisitedColour) {
    CUrlCatcher catcher;
    m_pLink->SetUrl(QUrl::fromLocalFile(HelpCopy()).toString());
    CModalDriver driver;
    driver.Run([&] { QTest::mouseClick(m_pLink, Qt::LeftButton, {}, m_pLink->rect().center()); });
    // An assertion that ends the test, since the next line indexes the list.
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0].toLocalFile(), HelpCopy());
    EXPECT_TRUE(m_pLink->IsVisited());
    // The pointer has to leave first: while it is over the link, the highlight colour would hide
    // the visited one.
    Leave();
    EXPECT_EQ(m_pLink->TextColor(), QColor(0x55, 0x1A, 0x8B));
    EXPECT_TRUE(driver.Messages().empty());

    // The keyboard opens it too.
    m_pLink->setFocus();
    // The second address in the catcher shows that a visited link can be opened again.
    QTest::keyClick(m_pLink, Qt::Key_Space);
    EXPECT_EQ(catcher.opened.size(), 2);
}

// A link that cannot be opened: the message box with the reason; the link keeps its colour.
TEST_F(LinkStaticTest, ALinkThatCannotBeOpenedSaysWhy) {
    struct Case {
        const char* pszName;
        QString strUrl;
        QString strReason;
    } cases[] = {
        {"a missing file",
         QUrl::fromLocalFile(QString::fromStdString(m_home / "brak.html")).toString(),
         "The specified file was not found."},
        // The offscreen platform has no program to open anything with.
        {"nothing takes the address", QUrl::fromLocalFile(HelpCopy()).toString(),
         "There is no application associated\nwith the given filename extension."},
    };
    // No CUrlCatcher is created in this test, so the existing help page in the second case finds
    // nobody to open it. Both cases use the same link, which must still count as unvisited after
    // each failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_pLink->SetUrl(c.strUrl);
        CModalDriver driver;
        driver.Run(
            [&] { QTest::mouseClick(m_pLink, Qt::LeftButton, {}, m_pLink->rect().center()); });
        ASSERT_EQ(driver.Messages().size(), 1u);
        EXPECT_EQ(driver.Messages()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(driver.Messages()[0].strText, "Unable to open hyperlink:\n\n" + c.strReason);
        EXPECT_FALSE(m_pLink->IsVisited());
        Leave();
        EXPECT_EQ(m_pLink->TextColor(), QColor(0, 0, 0xEE));
    }
}

// Samples the codes: 0, 26 and 32 have texts of their own, while 1 and -5 fall through to the
// general text, which carries the number with its sign.
TEST(CLinkStaticErrors, EveryCodeHasItsReason) {
    EXPECT_EQ(CLinkStatic::OpenErrorText(0),
              "Unable to open hyperlink:\n\nThe operating system is out\nof memory or resources.");
    // The blank after the full stop belongs to the text and is compared too.
    EXPECT_EQ(CLinkStatic::OpenErrorText(26),
              "Unable to open hyperlink:\n\nA sharing violation occurred. ");
    EXPECT_EQ(CLinkStatic::OpenErrorText(32),
              "Unable to open hyperlink:\n\nThe specified dynamic-link library was not found.");
    EXPECT_EQ(CLinkStatic::OpenErrorText(1),
              "Unable to open hyperlink:\n\nUnknown Error (1) occurred.");
    EXPECT_EQ(CLinkStatic::OpenErrorText(-5),
              "Unable to open hyperlink:\n\nUnknown Error (-5) occurred.");
}

TEST_F(AboutTest, AboutBoxShowsTheBuildsVersionAndLinksToTheHelpPage) {
    CAboutBox box;
    EXPECT_EQ(box.windowTitle(), "O programie");
    // Dialog units depend on the font, so the expected pixel size is computed from the box's own
    // font.
    EXPECT_EQ(box.size(), CDialogUnits(box.font()).Size(247, 61));
    QStringList texts;
    for (const QLabel* pLabel : box.findChildren<QLabel*>())
        texts.push_back(pLabel->text());
    EXPECT_TRUE(texts.contains("Program obsługi koncentratora Orvex"));
    EXPECT_TRUE(texts.contains(QStringLiteral("wersja " ORVEX_VERSION)))
        << texts.join('|').toStdString();

    CLinkStatic* pLink = Control<CLinkStatic>(&box, IDC_ABOUT_LINK);
    // Parsed back into a path before comparing, so characters escaped in the address do not
    // matter.
    EXPECT_EQ(QUrl(pLink->GetUrl()).toLocalFile(), HelpCopy());
    EXPECT_TRUE(Control<QPushButton>(&box, 1)->isDefault());
    ExpectAccessibleNames(box);

    CUrlCatcher catcher;
    // Shown without a modal loop, so the test goes on and can click the link itself.
    box.show();
    QTest::mouseClick(pLink, Qt::LeftButton, {}, pLink->rect().center());
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0].toLocalFile(), HelpCopy());
}

TEST_F(AboutTest, PromotionTextCannotBeClickedIntoButTheLinkWorks) {
    CPromoDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Meteka - promocja Kamso");
    EXPECT_EQ(dlg.size(), CDialogUnits(dlg.font()).Size(355, 290));
    ExpectAccessibleNames(dlg);
    dlg.show();
    dlg.activateWindow();
    // A widget reports focus only while its window is active, so the focus checks below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));

    QTextBrowser* pText = Control<QTextBrowser>(&dlg, IDC_PROMO_TEXT);
    EXPECT_TRUE(pText->isReadOnly());
    EXPECT_FALSE(pText->toPlainText().isEmpty());
    QPushButton* pClose = Control<QPushButton>(&dlg, 1);
    // The text gets the focus first, so that the click has something to take away: it must send
    // the focus to the close button.
    pText->setFocus();
    // Mouse events of a text browser arrive at its viewport, so the clicks are aimed there and not
    // at the browser itself.
    const QPoint inText = pText->viewport()->rect().center();
    QTest::mouseClick(pText->viewport(), Qt::LeftButton, {}, inText);
    EXPECT_TRUE(pClose->hasFocus());
    // A double click would normally select the word under it; here neither it nor the right click
    // may leave a selection or move the focus.
    QTest::mouseDClick(pText->viewport(), Qt::LeftButton, {}, inText);
    QTest::mouseClick(pText->viewport(), Qt::RightButton, {}, inText);
    EXPECT_FALSE(pText->textCursor().hasSelection());
    EXPECT_TRUE(pClose->hasFocus());

    CLinkStatic* pLink = Control<CLinkStatic>(&dlg, IDC_PROMO_LINK);
    EXPECT_EQ(pLink->text(), "Kliknij, aby uzyskać więcej informacji w internecie");
    CUrlCatcher catcher;
    QTest::mouseClick(pLink, Qt::LeftButton, {}, pLink->rect().center());
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0].toLocalFile(), HelpCopy());
}

// Beside the program, then share/orvex/help/ of its installation, then the desktop's data
// folders.
TEST_F(AboutTest, TheHelpPageIsFoundWhereItIsInstalled) {
    CTempFolder root;
    const auto Make = [&](const std::string& strPath) {
        // Opening a file for writing does not create its folders, so they are made first.
        std::filesystem::create_directories(std::filesystem::path(root / strPath).parent_path());
        WriteBytes(root / strPath, "<html></html>");
        return QString::fromStdString(root / strPath);
    };
    const QString strBin = QString::fromStdString(root / "prefix/bin");
    std::filesystem::create_directories(strBin.toStdString());
    // Replaces the build's share folder set by the fixture; otherwise the real page would be found
    // and the first search could not come back empty.
    setenv("XDG_DATA_DIRS", (root / "data").c_str(), 1);
    EXPECT_EQ(FindHelpPage(strBin), "");
    // Pages are added from the last place searched to the first, and none is removed. Each new
    // page must therefore win over those already there, which proves the order and not merely that
    // each place is looked at.
    const QString strData = Make("data/orvex/help/orvex.html");
    EXPECT_EQ(FindHelpPage(strBin), strData);
    const QString strShare = Make("prefix/share/orvex/help/orvex.html");
    EXPECT_EQ(FindHelpPage(strBin), strShare);
    const QString strBeside = Make("prefix/bin/orvex.html");
    EXPECT_EQ(FindHelpPage(strBin), strBeside);
}

TEST_F(AboutTest, TheHelpPageIsBuiltInAndCopiedBesideThePrograms) {
    QFile resource(QString::fromLatin1(HELP_PAGE_RESOURCE));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray page = resource.readAll();
    // These two checks also keep the comparison below from passing on two empty pages, since
    // ReadBytes gives an empty text for a file it cannot open.
    EXPECT_TRUE(page.contains("<html lang=\"pl\">"));
    EXPECT_TRUE(page.contains("dialout"));
    EXPECT_EQ(page.toStdString(), ReadBytes(HelpCopy().toStdString()));
}

} // namespace

#include "AboutDlgTest.moc"
