#pragma once
// The program's small document/view layer: a document template makes a document and its
// window (a child frame holding the view) in the main frame's MDI area. A child frame names
// the menu shown while it is active and may handle commands before the application does,
// which is how a live, graph or report window brings its own commands.
//
// User-interface thread only.

#include <QMdiSubWindow>
#include <QString>

#include <functional>
#include <memory>

class QMdiArea;

// What a window shows. The title is shown in the window's caption.
class CDocument : public QObject {
    Q_OBJECT
public:
    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& strTitle);
    const QString& GetPathName() const { return m_strPathName; }
    void SetPathName(const QString& strPathName) { m_strPathName = strPathName; }

signals:
    void TitleChanged(const QString& strTitle);

private:
    QString m_strTitle;
    QString m_strPathName;
};

// A document's window in the MDI area: the view as its widget, the document as its child.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CDocument* pDocument, int nMenuId);

    CDocument* GetDocument() const { return m_pDocument; }
    int MenuId() const { return m_nMenuId; }

    // A command of this window: whether it has one with this number, whether it is enabled
    // now, and carrying it out. The application's commands come after the window's.
    virtual bool HandlesCommand(int /*nId*/) const { return false; }
    virtual bool IsCommandEnabled(int /*nId*/) const { return true; }
    virtual void OnCommand(int /*nId*/) {}

    // The size the window opens at when the visible part of its MDI area is this large: by
    // default the size it asks for. Never larger than that part.
    virtual QSize InitialSize(const QSize& available) const;
    // Gives the window its initial size; a window shown in an MDI area without it gets it then.
    void TakeInitialSize(const QSize& available);

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    CDocument* m_pDocument;
    int m_nMenuId;
    bool m_bSized = false;
};

// Sizes a window new in the area for the area's visible part and puts it where a cascade of
// the windows already there goes on: one title bar right of and below the last place, back
// at the top-left corner where it would leave the visible part, never on a window's place.
void PlaceNewWindow(QMdiArea& area, CChildFrame& frame);

class CDocTemplate {
public:
    // Makes the window of a new document (an empty path) or of a file; null when the file
    // cannot be opened, which the maker has already reported.
    using FrameMaker = std::function<CChildFrame*(const QString& strPath)>;

    // nResourceId names the window's menu; strDocName is the name offered by the New
    // command, as the "&Nowe okno" menu names the kinds ("Orvex", "Wykres", "Raport").
    CDocTemplate(int nResourceId, QString strDocName, FrameMaker fnMakeFrame);

    int ResourceId() const { return m_nResourceId; }
    const QString& DocName() const { return m_strDocName; }

    // Opens a window of this template in the MDI area, shown and active; null when it
    // could not be made. It opens in the area's visible part, a step right of and below the
    // windows there (PlaceNewWindow), and maximised when the window it opens over is (as
    // switching between windows keeps them); one that cannot be maximised opens over a
    // maximised one restored, with that one restored too, so that a maximised window is
    // never left behind another.
    CChildFrame* OpenDocumentFile(QMdiArea* pArea, const QString& strPath = QString()) const;

private:
    int m_nResourceId;
    QString m_strDocName;
    FrameMaker m_fnMakeFrame;
};
