// The live window's device operations as the user runs them from the program: question,
// transfer window, settings dialog, final message, and what the concentrator holds after.

#include "DialogTesting.h"
#include "PseudoTerminal.h"
#include "ScriptedPeer.h"
#include "Simulator.h"
#include "app/AppCore.h"
#include "app/TerminationSignals.h"
#include "device/AlarmDlg.h"
#include "device/LogModeDlg.h"
#include "device/TransferDlg.h"
#include "program/OrvexApp.h"
#include "ui/Commands.h"
#include "ui/MainFrame.h"
#include "ui/controls/TextProgressCtrl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <set>

namespace {

// 2026-03-10 12:00:00 on the device clock.
const std::int64_t START = CalendarSeconds({2026, 3, 10, 12, 0, 0});

// A COrvexApp on the offscreen platform, started on a configuration with one concentrator,
// "Hala 1" on COM1 at strDevice, and ended at the end of the test.
class CStartedApp {
public:
    // Writes a configuration for a single concentrator, then constructs and starts the program on
    // it. The order matters: the environment first, then the file, then the application object,
    // and InitInstance last because it reads the path given here. A failed step is reported as a
    // test failure but does not throw.
    CStartedApp(const CTempFolder& folder, const std::string& strDevice) {
        // Qt chooses its platform plugin while the application object is constructed, so this
        // variable must be set before m_pApp is created; otherwise the tests would need a real
        // display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("TZ", "Europe/Warsaw", 1);
        // Makes the new TZ take effect in this process. PcMinuteRequest relies on it, because
        // localtime_r is not required to reread TZ by itself.
        tzset();
        const std::string strIni = folder / "orvexcfg.ini";
        // The / of the folder binds tighter than +, so the data path is complete before it is
        // joined to the text. The program's data stays inside the temporary folder, and each test
        // starts without files from another.
        WriteBytes(strIni, "[GLOBAL]\r\nPath=" + folder / "data" +
                               "\r\nLog=0\r\nKamso=1\r\nLogPeriod=60\r\nValid=Ok\r\n[COM1]\r\n"
                               "COM1=1\r\nCOM1-Name=Hala 1\r\nCOM1-Device=" +
                               strDevice + "\r\n");
        EXPECT_EQ(m_signals.Install(), 0);
        m_pApp = std::make_unique<COrvexApp>(m_argc, m_argv, m_signals);
        // The result is kept because the destructor may call ExitInstance only after a successful
        // start.
        m_bStarted = m_pApp->InitInstance(strIni);
        EXPECT_TRUE(m_bStarted);
    }
    ~CStartedApp() {
        if (m_bStarted)
            m_pApp->ExitInstance(0);
    }
    COrvexApp* operator->() { return m_pApp.get(); }
    CMainFrame& Frame() { return *m_pApp->MainFrame(); }

private:
    // The members above m_pApp are handed to the application's constructor. Members are destroyed
    // in reverse order, so declaring them first keeps them alive for as long as the application
    // exists.
    CTerminationSignals m_signals;
    int m_argc = 1;
    char m_name[8] = "orvex";
    // Ends with a null pointer, as the argv of main does.
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<COrvexApp> m_pApp;
    bool m_bStarted = false;
};

// A simulated device played through the test's peer, so that every request is seen and
// commands can be silenced one code letter at a time.
class CPeerDevice {
public:
    // The memory starts with 40 records, so a test can tell an erased device (0 records) from an
    // untouched one (still 40).
    CPeerDevice() : m_model(DeviceConfig{}, START, 0, 0.0) {
        EXPECT_EQ(m_pty.Open(), 0);
        m_model.Fill(40, 0);
    }
    // Stops the peer while the mutex, the model and the set of silenced codes, which its handler
    // uses, still exist.
    ~CPeerDevice() { m_peer.Stop(); }

    // After the program has opened the port: a terminal nobody holds reads as hung up.
    void Start() {
        // The first character of a request is the command code and the rest its text:
        // "C2026;03;10;12;00" reaches the model as code 'C' with the text "2026;03;10;12;00". An
        // empty string returned from here means that nothing is answered.
        m_peer.Start([this](const std::string& strRequest) {
            // Silence() and RecordCount() take the same lock, so a test can change or read the
            // state while requests are being handled.
            std::lock_guard lock(m_mutex);
            // A silenced request stops here and never reaches the model, so the device's memory
            // and clock stay as they were. The peer still lists the request, which is how the
            // repeats can be counted.
            if (m_silent.count(strRequest[0]))
                return std::string();
            const auto reply = m_model.Handle({strRequest[0], strRequest.substr(1)}, 0);
            return reply ? EncodeReply(reply->code, reply->text) : std::string();
        });
    }
    void Silence(char cCode) {
        std::lock_guard lock(m_mutex);
        m_silent.insert(cCode);
    }
    std::string Path() const { return m_pty.SlavePath(); }
    // Returns the requests with the given code in the order the peer lists them. It filters a
    // copy, so the peer's own list is unchanged and can be asked again for another code.
    std::vector<std::string> Requests(char cCode) const {
        std::vector<std::string> requests = m_peer.Requests();
        requests.erase(std::remove_if(requests.begin(), requests.end(),
                                      [cCode](const std::string& s) { return s[0] != cCode; }),
                       requests.end());
        return requests;
    }
    int RecordCount() {
        std::lock_guard lock(m_mutex);
        return m_model.RecordCount();
    }

private:
    // Declared before m_peer, which is constructed on it. The same order destroys the peer first
    // and the terminal afterwards.
    CPseudoTerminal m_pty;
    std::mutex m_mutex;
    CDeviceModel m_model;
    std::set<char> m_silent;
    CScriptedPeer m_peer{m_pty};
};

// Both questions are compared as whole texts, line breaks included. "Hala 1" is the COM1-Name that
// CStartedApp writes into the configuration, so a change there has to be repeated here.
const QString CLOCK_QUESTION = QStringLiteral(
    "Synchronizacja zegara powoduje ustawienie czasu i daty\nw koncentratorze Orvex (Hala 1) "
    "zgodnie z czasem PC.\nZmiana czasu spowoduje bezpowrotną utratę nieodczytanych\njeszcze "
    "danych z koncentratora Orvex.\nKontynuować ?");
const QString ERASE_QUESTION = QStringLiteral(
    "Skasowanie pamięci rejestracji spowoduje bezpowrotną utratę\nnieodczytanych jeszcze "
    "danych z koncentratora Orvex (Hala 1).\nKontynuować ?");

// Gives the texts in the order shown. Comparing the whole list checks the wording, the order and
// that no further message appeared.
QStringList Texts(const CModalDriver& driver) {
    QStringList texts;
    for (const ShownMessage& message : driver.Messages())
        texts << message.strText;
    return texts;
}

// Builds the clock request expected for a given moment, in local time and without seconds:
// 2026-03-10 12:05:40 gives "C2026;03;10;12;05". The tm fields count years from 1900 and months
// from 0, hence the two additions.
std::string PcMinuteRequest(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[80];
    std::snprintf(text, sizeof text, "C%04d;%02d;%02d;%02d;%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

// The program started on a device played by the test.
class DeviceCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The device's terminal is already open here, since m_device is a member constructed
        // before SetUp runs. The peer starts only afterwards, once the program holds the other
        // end.
        m_pApp = std::make_unique<CStartedApp>(m_folder, m_device.Path());
        m_device.Start();
    }
    // Ends the program while the peer can still answer and the temporary folder still exists.
    void TearDown() override { m_pApp.reset(); }

    CMainFrame& Frame() { return m_pApp->Frame(); }

    CTempFolder m_folder;
    CPeerDevice m_device;
    std::unique_ptr<CStartedApp> m_pApp;
};

TEST_F(DeviceCommands, NeedALiveWindowExceptErasingWhichThenDoesNothing) {
    CPeerDevice& device = m_device;
    CMainFrame& frame = Frame();
    // Called explicitly so that the enabled states checked next reflect the windows open at this
    // moment. The same is needed again after the windows are closed.
    frame.UpdateCommandUI();
    for (const int nId :
         {ID_SYNC_CLOCK, ID_LOG_MODE, ID_ALARM_SETTINGS, ID_READ_MEMORY, ID_ERASE_MEMORY})
        EXPECT_TRUE(frame.Action(nId)->isEnabled()) << nId;

    // Takes away the live window that four of the five commands depend on.
    frame.MdiArea()->closeAllSubWindows();
    frame.UpdateCommandUI();
    for (const int nId : {ID_SYNC_CLOCK, ID_LOG_MODE, ID_ALARM_SETTINGS, ID_READ_MEMORY})
        EXPECT_FALSE(frame.Action(nId)->isEnabled()) << nId;
    // Erasing stays enabled without a live window, so its handler has to cope with that case
    // itself.
    EXPECT_TRUE(frame.Action(ID_ERASE_MEMORY)->isEnabled());
    CModalDriver driver;
    // The command runs inside the driver so that an unexpected question would be recorded and
    // shown by the next check.
    driver.Run([&] { frame.OnCommand(ID_ERASE_MEMORY); });
    EXPECT_TRUE(driver.Messages().empty());
    EXPECT_TRUE(device.Requests('E').empty());
}

TEST_F(DeviceCommands, ClockSynchronisationAnsweredNoSendsNothing) {
    CPeerDevice& device = m_device;
    CModalDriver driver; // message boxes get their default button: No
    driver.Run([&] { Frame().OnCommand(ID_SYNC_CLOCK); });
    EXPECT_EQ(Texts(driver), QStringList{CLOCK_QUESTION});
    EXPECT_EQ(driver.Messages()[0].icon, QMessageBox::Information);
    // Neither the clock request nor the erase request may go out before the question has been
    // answered with Yes.
    EXPECT_TRUE(device.Requests('C').empty());
    EXPECT_TRUE(device.Requests('E').empty());
}

TEST_F(DeviceCommands, ClockSynchronisationSetsThePcMinuteThenErases) {
    CPeerDevice& device = m_device;
    CModalDriver driver;
    // Without this the question would get its default button, No, and nothing would be sent, as in
    // the test above.
    driver.Answer(QMessageBox::Yes);
    // The minute can change while the command runs. If it starts at 12:00:59 and ends at 12:01:02,
    // the request may carry 12:00 or 12:01, so both moments are accepted.
    const std::time_t before = std::time(nullptr);
    driver.Run([&] { Frame().OnCommand(ID_SYNC_CLOCK); });
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(Texts(driver), (QStringList{CLOCK_QUESTION, QStringLiteral("Wykonane !")}));
    const std::vector<std::string> clock = device.Requests('C');
    ASSERT_EQ(clock.size(), 1u);
    EXPECT_TRUE(clock[0] == PcMinuteRequest(before) || clock[0] == PcMinuteRequest(after))
        << clock[0];
    // Setting the clock also clears the memory: exactly one erase request is sent, and the record
    // count below shows that the model carried it out.
    EXPECT_EQ(device.Requests('E'), std::vector<std::string>{"E1"});
    EXPECT_EQ(device.RecordCount(), 0);
}

TEST_F(DeviceCommands, SilentClockReportsNoCommunicationOnceAndDoesNotErase) {
    CPeerDevice& device = m_device;
    // Only the clock command goes unanswered. An erase request would still be carried out, so the
    // 40 records left at the end show that the operation stopped after the failed clock step.
    device.Silence('C');
    CModalDriver driver;
    driver.Answer(QMessageBox::Yes);
    driver.Run([&] { Frame().OnCommand(ID_SYNC_CLOCK); });
    EXPECT_EQ(Texts(driver), (QStringList{CLOCK_QUESTION, QStringLiteral("Brak komunikacji")}));
    EXPECT_EQ(driver.Messages()[1].icon, QMessageBox::Critical);
    // The unanswered command is sent four times in all, while the user sees a single failure
    // message.
    EXPECT_EQ(device.Requests('C').size(), 4u);
    EXPECT_TRUE(device.Requests('E').empty());
    EXPECT_EQ(device.RecordCount(), 40);
}

TEST_F(DeviceCommands, CancelWhileErasingStopsQuietlyAndEnterDoesNothing) {
    CPeerDevice& device = m_device;
    // With the erase command unanswered the operation cannot finish, which keeps the transfer
    // window open long enough to press keys in it.
    device.Silence('E');
    CModalDriver driver;
    driver.Answer(QMessageBox::Yes);
    QString strStateAfterCancel;
    // The step is registered before driver.Run, because the command blocks in modal windows until
    // the operation is over.
    driver.On<CTransferDlg>([&](CTransferDlg* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), "Transmisja danych");
        // The waits below run the event loop, during which the dialog may be destroyed. QPointer
        // then turns null, and pState, a control of that dialog, may be read only while guard is
        // set.
        QPointer<CTransferDlg> guard(pDlg);
        auto* pState = Control<QLabel>(pDlg, IDC_TRANSFER_STATE);
        // The step is on the line once its caption shows.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return Control<QLabel>(pDlg, IDC_TRANSFER_STEP)->text() ==
                   "Kasowanie pamięci rejestracji";
        }));
        // Enter must not act as the cancel button: the window has to be still there and visible
        // afterwards.
        QTest::keyClick(pDlg, Qt::Key_Return);
        EXPECT_TRUE(guard && pDlg->isVisible());
        QTest::keyClick(pDlg, Qt::Key_Escape);
        // Ends the wait when the dialog is gone or when it shows the cancelled state. Testing
        // guard first keeps the label from being read after its dialog.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !guard || pState->text() == "Operacja przerwana"; }));
        if (guard)
            strStateAfterCancel = pState->text();
    });
    driver.Run([&] { Frame().OnCommand(ID_ERASE_MEMORY); });
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_EQ(strStateAfterCancel, "Operacja przerwana");
    // No message follows a cancel.
    EXPECT_EQ(Texts(driver), QStringList{ERASE_QUESTION});
    EXPECT_EQ(device.RecordCount(), 40);
}

// The program against the simulator, whose state is read back.
class DeviceCommandsOverSim : public ::testing::Test {
protected:
    // Each test calls this with its own device settings, which is why it is not SetUp. The
    // simulator comes first because the program opens the link path when it starts.
    void Start(const DeviceConfig& config, int nFill = 0) {
        m_pSim = std::make_unique<CSimulator>(0.0);
        ConcentratorSetup setup;
        setup.strLinkPath = m_folder / "COM1";
        setup.config = config;
        setup.clock = START;
        setup.nFill = nFill;
        std::string strError;
        // A null result means the device could not be added, with the reason in strError.
        m_pDevice = m_pSim->Add(setup, strError);
        ASSERT_NE(m_pDevice, nullptr) << strError;
        m_pApp = std::make_unique<CStartedApp>(m_folder, setup.strLinkPath);
        // The operations need what the acquisition cycle learns first.
        CConcentrator* pConcentrator = (*m_pApp)->Session().Concentrators().GetAt(0);
        ASSERT_NE(pConcentrator, nullptr);
        // qWaitFor keeps processing events while it waits, so the program can go on working. The
        // limit is raised to 20 seconds from Qt's default of five.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return pConcentrator->Readings().IsCommunicationOk(); }, 20000));
    }

    // The program goes first, so it never runs against a port whose simulator has disappeared.
    // m_pDevice must not be used after this.
    void TearDown() override {
        m_pApp.reset();
        m_pSim.reset();
    }

    // Runs f on the simulated device and returns its result. The plain auto return type makes that
    // a copy, so a record taken from the model can be used after the call.
    template <class F>
    auto Device(F&& f) {
        return m_pDevice->WithDevice(std::forward<F>(f));
    }

    CTempFolder m_folder;
    std::unique_ptr<CSimulator> m_pSim;
    // Obtained from m_pSim and not deleted by the fixture.
    CConcentratorSim* m_pDevice = nullptr;
    std::unique_ptr<CStartedApp> m_pApp;
};

TEST_F(DeviceCommandsOverSim, LoggingModeDialogShowsWhatWasReadAndWritesTheChoices) {
    Start(DeviceConfig{});
    CModalDriver driver;
    driver.On<CLogModeDlg>([](CLogModeDlg* pDlg) {
        EXPECT_EQ(Control<QLineEdit>(pDlg, IDC_LOG_PERIOD_MIN)->text(), "15");
        EXPECT_TRUE(Control<QRadioButton>(pDlg, IDC_MODE_SMP_BASE)->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(pDlg, IDC_MEMORY_OVERWRITE)->isChecked());
        // Replaces the 15 read from the device, so the 60 found there later can only come from
        // this dialog.
        Type(Control<QLineEdit>(pDlg, IDC_LOG_PERIOD_MIN), "60");
        // The buttons of one kind lie three ids apart, so input k is at base + 3 * (k - 1). Input
        // 2 is base + 3 and ends up in modes[1] below.
        Press(Control<QRadioButton>(pDlg, IDC_MODE_AVG_BASE + 3 * 1)); // input 2
        // Id 1 is the OK button and id 2, used in other tests, is Anuluj.
        Press(Control<QPushButton>(pDlg, 1));
    });
    driver.Run([&] { m_pApp->Frame().OnCommand(ID_LOG_MODE); });
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_TRUE(driver.Messages().empty());
    // Reads the simulated device and not the dialog, so the checks cover the whole way from the
    // controls to the device. Input 1 and the overwrite choice were not touched and must have
    // survived the write.
    Device([](CDeviceModel& model, SimMillis) {
        const DeviceSettings& s = model.Settings();
        EXPECT_EQ(s.nPeriod, 60);
        EXPECT_TRUE(s.bOverwrite);
        EXPECT_EQ(s.modes[1], MODE_AVG);
        EXPECT_EQ(s.modes[0], MODE_SMP);
        // The new values must also have been saved on the device, not merely set.
        EXPECT_FALSE(model.HasUnsavedSettings());
    });
}

TEST_F(DeviceCommandsOverSim, AlarmDialogShowsWhatWasReadAndWritesTheChoices) {
    DeviceConfig config;
    config.nPressureInputs = 2;
    // The first index is the input minus one and the second selects the setpoint, so [0][0] is
    // input 1, first setpoint, and [3][1] is input 4, second setpoint.
    config.settings.alarms[0][0] = {ALARM_P_HIGH, 1020};
    config.settings.alarms[3][1] = {ALARM_RH_LOW, 20};
    Start(config);
    CModalDriver driver;
    driver.On<CAlarmDlg>([](CAlarmDlg* pDlg) {
        EXPECT_EQ(Control<QComboBox>(pDlg, AlarmCondition1Id(1))->currentText(), "P g");
        EXPECT_EQ(Control<QLineEdit>(pDlg, AlarmLimit1Id(1))->text(), "1020");
        // Input 1 is one of the two pressure inputs, and those have no usable second setpoint.
        EXPECT_FALSE(Control<QComboBox>(pDlg, AlarmCondition2Id(1))->isEnabled());
        EXPECT_EQ(Control<QComboBox>(pDlg, AlarmCondition2Id(4))->currentText(), "RH d");
        Type(Control<QLineEdit>(pDlg, AlarmLimit1Id(1)), "1030");
        // The alarm constants double as positions in the list, so ALARM_T_HIGH selects "T g". The
        // order of the items and the values of the constants must stay in step.
        Control<QComboBox>(pDlg, AlarmCondition1Id(3))->setCurrentIndex(ALARM_T_HIGH);
        Type(Control<QLineEdit>(pDlg, AlarmLimit1Id(3)), "25");
        Toggle(Control<QCheckBox>(pDlg, IDC_ALARM_OUTPUT));
        Press(Control<QPushButton>(pDlg, 1));
    });
    driver.Run([&] { m_pApp->Frame().OnCommand(ID_ALARM_SETTINGS); });
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_TRUE(driver.Messages().empty());
    Device([](CDeviceModel& model, SimMillis) {
        const DeviceSettings& s = model.Settings();
        EXPECT_EQ(s.alarms[0][0], (AlarmSetpoint{ALARM_P_HIGH, 1030}));
        EXPECT_EQ(s.alarms[2][0], (AlarmSetpoint{ALARM_T_HIGH, 25}));
        // The setpoint of input 4 was shown but not edited, and must come through the write
        // unchanged.
        EXPECT_EQ(s.alarms[3][1], (AlarmSetpoint{ALARM_RH_LOW, 20}));
        EXPECT_TRUE(s.bAlarmOutput);
        EXPECT_FALSE(model.HasUnsavedSettings());
    });
}

// The number of pressure inputs went down from three to two: input 3, now a humidity input,
// still holds a pressure alarm, which its list cannot show. Confirming the dialog with a
// change to input 1 writes input 1 and saves; input 3 stays as the device holds it.
TEST_F(DeviceCommandsOverSim, AlarmTheDialogCannotShowIsLeftAsItIs) {
    DeviceConfig config;
    config.nPressureInputs = 2;
    config.settings.alarms[0][0] = {ALARM_P_HIGH, 1020};
    config.settings.alarms[2][0] = {ALARM_P_LOW, 950};
    Start(config);
    CModalDriver driver;
    driver.On<CAlarmDlg>([](CAlarmDlg* pDlg) {
        // QComboBox reports -1 when no item is selected. The first list of a humidity input offers
        // no pressure alarms, so the stored ALARM_P_LOW has no item to select.
        EXPECT_EQ(Control<QComboBox>(pDlg, AlarmCondition1Id(3))->currentIndex(), -1);
        Type(Control<QLineEdit>(pDlg, AlarmLimit1Id(1)), "1030");
        Press(Control<QPushButton>(pDlg, 1));
    });
    driver.Run([&] { m_pApp->Frame().OnCommand(ID_ALARM_SETTINGS); });
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_TRUE(driver.Messages().empty());
    Device([](CDeviceModel& model, SimMillis) {
        const DeviceSettings& s = model.Settings();
        EXPECT_EQ(s.alarms[0][0], (AlarmSetpoint{ALARM_P_HIGH, 1030}));
        // The empty selection must not be written back as "brak" or as some other type.
        EXPECT_EQ(s.alarms[2][0], (AlarmSetpoint{ALARM_P_LOW, 950}));
        EXPECT_FALSE(model.HasUnsavedSettings());
    });
}

TEST_F(DeviceCommandsOverSim, MemoryReadEndsWithItsMessageAndTheNewestDate) {
    // The 30 records make sure there is a newest one whose date can be compared.
    Start(DeviceConfig{}, 30);
    CModalDriver driver;
    driver.Run([&] { m_pApp->Frame().OnCommand(ID_READ_MEMORY); });
    EXPECT_EQ(Texts(driver), QStringList{QStringLiteral("Pamięć odczytana")});
    // The write index points past the newest record, so that record is in the slot just before it.
    const LogRecord newest =
        Device([](CDeviceModel& model, SimMillis) { return model.Slot(model.WriteIndex() - 1); });
    // The date is the concentrator's own: reading another one starts from its own date.
    EXPECT_EQ((*m_pApp)->Session().Concentrators().GetAt(0)->LastManualRead(), RecordDate(newest));
}

} // namespace
