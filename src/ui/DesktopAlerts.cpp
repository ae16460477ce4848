/*
 * Turns the state of the concentrators into notifications and a tray summary. Start makes the
 * first look itself, then the timer repeats Check, which feeds the tracker one look per
 * concentrator, shows the events it returns and sets the summary last. The list position serves as
 * the key throughout, up to the click signal.
 */
#include "ui/DesktopAlerts.h"

#include "app/AppCore.h"
#include "app/ConcentratorList.h"
#include "ui/AlertLook.h"
#include "ui/DesktopNotifier.h"
#include "ui/TrayIcon.h"

#include <vector>

CDesktopAlerts::CDesktopAlerts(CAppCore& core, const CConcentratorList& concentrators,
                               const QDBusConnection& bus, QObject* pParent)
    : QObject(pParent), m_core(core), m_concentrators(concentrators) {
    m_pNotifier = new CDesktopNotifier(
        bus, [this](const std::string& strNote) { m_core.LogNote(strNote); }, this);
    connect(m_pNotifier, &CDesktopNotifier::Clicked, this, &CDesktopAlerts::ConcentratorClicked);
    m_pTray = new CTrayIcon(this);
    m_timer.setInterval(ALERT_CHECK_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, &CDesktopAlerts::Check);
}

CDesktopAlerts::~CDesktopAlerts() = default;

void CDesktopAlerts::Start() {
    Check();
    m_pTray->ShowWhereAvailable();
    m_timer.start();
}

void CDesktopAlerts::Check() {
    // One time for the whole round, so that all concentrators are judged at the same moment.
    const auto now = CAlertTracker::Clock::now();
    std::vector<AlertEvent> events;
    for (int i = 0; i < m_concentrators.GetCount(); ++i) {
        const CConcentrator* pConcentrator = m_concentrators.GetAt(i);
        // The vector is reused; without this, the events of the previous concentrator would be
        // shown again under this one.
        events.clear();
        m_tracker.Update(i, LookAtConcentrator(*pConcentrator, m_core), now, events);
        // Switched off, the events still count for the tray.
        if (!m_core.m_bNotify)
            continue;
        for (const AlertEvent& event : events)
            m_pNotifier->Show(i, MakeAlertNotice(event, NamesOfConcentrator(*pConcentrator)));
    }
    m_pTray->SetSummary(m_tracker.Summary(m_core.m_bLogWarning));
}
