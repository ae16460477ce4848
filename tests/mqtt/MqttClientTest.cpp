// The client against a real mosquitto broker started by the tests on 127.0.0.1.

#include "mqtt/MqttClient.h"

#include "MosquittoBroker.h"
#include "MqttTesting.h"
#include "TestFiles.h"
#include "mqtt/MqttOutbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr const char* PREFIX = "orvex/test";
constexpr const char* DATA_TOPIC = "orvex/test/data";
// The tests publish nothing here: "online" and "offline" come from the client itself or, when it
// dies, from the broker.
constexpr const char* STATUS_TOPIC = "orvex/test/status";
constexpr const char* USER = "orvex";
// Also searched for in the warnings, where it must not appear.
constexpr const char* PASSWORD = "Tajne-Haslo-42";

// Message i of a sequence. The number is padded to five digits, so 7 gives "00007" and the
// messages up to 99999 have the same length, which the outbox limit in a later test counts on.
MqttMessage Numbered(int i) {
    char szPayload[16];
    std::snprintf(szPayload, sizeof szPayload, "%05d", i);
    return {DATA_TOPIC, szPayload, false};
}

// Reduces messages to their payloads, so that one comparison of lists finds a lost, repeated or
// misplaced message.
std::vector<std::string> Payloads(const std::vector<ReceivedMessage>& messages) {
    std::vector<std::string> payloads;
    for (const ReceivedMessage& message : messages)
        payloads.push_back(message.strPayload);
    return payloads;
}

// The payloads of nCount messages from nFirst on: (150, 50) gives "00150" to "00199".
std::vector<std::string> NumberedPayloads(int nFirst, int nCount) {
    std::vector<std::string> payloads;
    for (int i = nFirst; i < nFirst + nCount; ++i)
        payloads.push_back(Numbered(i).strPayload);
    return payloads;
}

// Gives each test its own broker, folder and reports, while the certificates are made once for the
// whole suite. The broker offers several ports: a plain one without login, one with login, one
// with TLS and one that asks for a client certificate.
class MqttClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without the broker program SetUp skips each test, so no certificates are needed.
        if (MosquittoProgram().empty())
            return;
        // Held by pointer so that TearDownTestSuite decides when the folder goes: after the last
        // test that reads a certificate from it.
        s_pCertificateFolder = new CTempFolder;
        s_bCertificates = MakeTestCertificates(s_pCertificateFolder->Path(), s_certificates);
    }
    static void TearDownTestSuite() {
        delete s_pCertificateFolder;
        s_pCertificateFolder = nullptr;
    }

    void SetUp() override {
        if (MosquittoProgram().empty())
            GTEST_SKIP() << "mosquitto is not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(s_bCertificates) << "openssl could not make the test certificates";
        m_pBroker = std::make_unique<CMosquittoBroker>(m_folder.Path());
        // Login and TLS are set up before Start, so that the broker has their ports from the
        // beginning.
        ASSERT_TRUE(m_pBroker->EnableLogin(USER, PASSWORD));
        m_pBroker->EnableTls(s_certificates);
        ASSERT_TRUE(m_pBroker->Start()) << ReadBytes(m_pBroker->LogFile());
        WriteBytes(m_folder / "password", std::string(PASSWORD) + "\n");
        // Readable by its owner alone: a password file open to others brings a warning of its own,
        // which would upset the tests that count warnings.
        chmod((m_folder / "password").c_str(), 0600);
    }

    // The plain port with neither login nor TLS. Tests change the returned copy for what they
    // need. The port is asked of the broker, so SetUp must have run.
    MqttSettings Settings() const {
        MqttSettings settings;
        settings.bEnabled = true;
        settings.strHost = "127.0.0.1";
        settings.nPort = m_pBroker->Port();
        settings.strTopicPrefix = PREFIX;
        return settings;
    }
    // The same path throughout a test, so a second client finds what the first one left there.
    std::string Outbox() const { return m_folder / "outbox"; }

    static inline CTempFolder* s_pCertificateFolder = nullptr;
    static inline TestCertificates s_certificates;
    static inline bool s_bCertificates = false;

    CTempFolder m_folder;
    // Declared after m_folder, so the broker is destroyed before the folder it was given. A
    // pointer, because it is made in SetUp, after the check that the program is installed.
    std::unique_ptr<CMosquittoBroker> m_pBroker;
    CReports m_reports;
};

TEST_F(MqttClientTest, DeliversOnceInOrderAndTellsItsAvailability) {
    // Subscribed before the client starts, so that it sees "online" as it is announced and later
    // "offline" too.
    CTestSubscriber subscriber(m_pBroker->Port(), "orvex/test/#");
    ASSERT_TRUE(subscriber.WaitSubscribed());
    CMqttClient client;
    ASSERT_TRUE(client.Start(Settings(), Outbox(), m_reports.Reporting()));
    // Two publishing threads, as two concentrators would: each one's messages in its order.
    std::thread other([&] {
        for (int i = 0; i < 1000; ++i)
            client.Publish({"orvex/test/other", std::to_string(i), false});
    });
    for (int i = 0; i < 1000; ++i)
        client.Publish(Numbered(i));
    client.Publish({"orvex/test/state", "kept", true});
    // Joined before the wait for delivery, so that the messages of both threads have been handed
    // over by then.
    other.join();
    ASSERT_TRUE(client.WaitUntilDelivered(std::chrono::seconds(30)));
    ASSERT_TRUE(subscriber.WaitForCount(DATA_TOPIC, 1000));
    ASSERT_TRUE(subscriber.WaitForCount("orvex/test/other", 1000));
    // Each topic is compared by itself: the order is promised within one thread's messages, not
    // between the two threads.
    EXPECT_EQ(Payloads(subscriber.On(DATA_TOPIC)), NumberedPayloads(0, 1000));
    std::vector<std::string> other1000;
    for (int i = 0; i < 1000; ++i)
        other1000.push_back(std::to_string(i));
    EXPECT_EQ(Payloads(subscriber.On("orvex/test/other")), other1000);

    // Retained: the availability and the retained message, as a newcomer sees them.
    {
        // Subscribing after the messages went out brings just the retained ones, marked as
        // retained.
        CTestSubscriber newcomer(m_pBroker->Port(), "orvex/test/#");
        ASSERT_TRUE(newcomer.WaitForCount(STATUS_TOPIC, 1));
        ASSERT_TRUE(newcomer.WaitForCount("orvex/test/state", 1));
        EXPECT_EQ(newcomer.On(STATUS_TOPIC).front().strPayload, "online");
        EXPECT_TRUE(newcomer.On(STATUS_TOPIC).front().bRetain);
        EXPECT_TRUE(newcomer.On("orvex/test/state").front().bRetain);
    }
    // An orderly Stop announces "offline" itself; the test with the killed program covers the
    // other way.
    client.Stop();
    EXPECT_FALSE(client.IsConnected());
    ASSERT_TRUE(subscriber.WaitForCount(STATUS_TOPIC, 2));
    EXPECT_EQ(Payloads(subscriber.On(STATUS_TOPIC)),
              (std::vector<std::string>{"online", "offline"}));
    // Subscribes after the client has gone: the retained state must now be "offline" and no longer
    // "online".
    CTestSubscriber late(m_pBroker->Port(), STATUS_TOPIC);
    ASSERT_TRUE(late.WaitForCount(STATUS_TOPIC, 1));
    EXPECT_EQ(late.On(STATUS_TOPIC).front().strPayload, "offline");
    EXPECT_TRUE(late.On(STATUS_TOPIC).front().bRetain);
    EXPECT_TRUE(m_reports.Warnings().empty());
    EXPECT_TRUE(m_reports.Notes().empty());
}

TEST_F(MqttClientTest, TheBrokerSaysOfflineWhenTheProgramIsKilled) {
    // Settings and path are worked out before the fork, so the child needs nothing more from the
    // fixture.
    const MqttSettings settings = Settings();
    const std::string strOutbox = Outbox();
    const pid_t pid = fork();
    if (pid == 0) {
        CMqttClient client;
        client.Start(settings, strOutbox, {});
        // The child must never leave this loop, or it would go on with the test as a second copy
        // of the test program. It waits here to be killed.
        for (;;)
            pause();
    }
    CTestSubscriber subscriber(m_pBroker->Port(), STATUS_TOPIC);
    const bool bOnline = subscriber.WaitFor([](const std::vector<ReceivedMessage>& messages) {
        return !messages.empty() && messages.back().strPayload == "online";
    });
    // SIGKILL cannot be caught, so the client has no chance to say goodbye and "offline" has to
    // come from the broker. The child is killed and reaped before bOnline is asserted, so a
    // failure leaves no process behind.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(bOnline);
    ASSERT_TRUE(subscriber.WaitFor([](const std::vector<ReceivedMessage>& messages) {
        // The list cannot be empty here: bOnline has already shown that a message arrived.
        return messages.back().strPayload == "offline";
    }));
}

TEST_F(MqttClientTest, BrokerAwayAndBackLosesAndRepeatsNothing) {
    CTestSubscriber subscriber(m_pBroker->Port(), DATA_TOPIC, "orvex-test-subscriber");
    ASSERT_TRUE(subscriber.WaitSubscribed());
    CMqttClient client;
    ASSERT_TRUE(client.Start(Settings(), Outbox(), m_reports.Reporting()));
    for (int i = 0; i < 100; ++i)
        client.Publish(Numbered(i));
    ASSERT_TRUE(client.WaitUntilDelivered(std::chrono::seconds(30)));
    // QoS 1 towards the subscriber too: what it has not acknowledged the broker sends again.
    ASSERT_TRUE(subscriber.WaitForCount(DATA_TOPIC, 100));
    ASSERT_TRUE(subscriber.Sync());

    // The messages 100 to 199 are published with no broker to take them and have to wait in the
    // outbox.
    m_pBroker->Stop();
    for (int i = 100; i < 200; ++i)
        client.Publish(Numbered(i));
    // Two failed attempts (after 1 s and 3 s), one report.
    ASSERT_TRUE(m_reports.WaitForWarnings(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    // A wait of zero merely asks: with the broker away there must still be undelivered messages.
    EXPECT_FALSE(client.WaitUntilDelivered(std::chrono::milliseconds(0)));
    ASSERT_TRUE(m_pBroker->Start());
    // Published while older messages may still be waiting; they must not overtake them.
    for (int i = 200; i < 300; ++i)
        client.Publish(Numbered(i));

    ASSERT_TRUE(client.WaitUntilDelivered(std::chrono::seconds(30)));
    ASSERT_TRUE(subscriber.WaitForCount(DATA_TOPIC, 300));
    ASSERT_TRUE(m_reports.WaitForNotes(1));
    client.Stop();
    // One list over all three stages: 0 to 99 before the break, 100 to 199 during it and 200 to
    // 299 after it, each once and in order.
    EXPECT_EQ(Payloads(subscriber.On(DATA_TOPIC)), NumberedPayloads(0, 300));
    ASSERT_EQ(m_reports.Warnings().size(), 1u);
    // The warning says that the server refuses the connection, and the note below that it works
    // again. Failed attempts after the first add no further warning.
    EXPECT_THAT(m_reports.Warnings()[0], HasSubstr("odmawia połączenia"));
    EXPECT_THAT(m_reports.Notes(), ::testing::ElementsAre(HasSubstr("działa ponownie")));
}

TEST_F(MqttClientTest, ARestartedClientDeliversTheOutboxItFound) {
    // With the broker stopped nothing can be delivered, so all 500 messages are left for the
    // second client.
    m_pBroker->Stop();
    {
        CMqttClient client;
        ASSERT_TRUE(client.Start(Settings(), Outbox(), m_reports.Reporting()));
        for (int i = 0; i < 500; ++i)
            client.Publish(Numbered(i));
        // The warning shows that the client was running and had tried to connect before it is
        // stopped.
        ASSERT_TRUE(m_reports.WaitForWarnings(1));
        client.Stop();
    }
    ASSERT_TRUE(m_pBroker->Start());
    CTestSubscriber subscriber(m_pBroker->Port(), DATA_TOPIC);
    // Subscribed before the second client starts: these messages are not retained, so the broker
    // would not keep them for a subscriber that comes later.
    ASSERT_TRUE(subscriber.WaitSubscribed());
    CMqttClient client;
    ASSERT_TRUE(client.Start(Settings(), Outbox(), m_reports.Reporting()));
    ASSERT_TRUE(client.WaitUntilDelivered(std::chrono::seconds(30)));
    ASSERT_TRUE(subscriber.WaitForCount(DATA_TOPIC, 500));
    client.Stop();
    EXPECT_EQ(Payloads(subscriber.On(DATA_TOPIC)), NumberedPayloads(0, 500));
}

TEST_F(MqttClientTest, AFullOutboxDropsTheOldestAndSaysSoOnce) {
    m_pBroker->Stop();
    MqttSettings settings = Settings();
    const MqttMessage sample = Numbered(0);
    // Room for exactly 50 records: each takes the overhead, 15 bytes of topic and 5 of payload. Of
    // 200 messages the first 150 must go, leaving 150 to 199.
    settings.nOutboxLimit =
        50 * (MQTT_OUTBOX_RECORD_OVERHEAD + sample.strTopic.size() + sample.strPayload.size());
    CMqttClient client;
    ASSERT_TRUE(client.Start(settings, Outbox(), m_reports.Reporting()));
    for (int i = 0; i < 200; ++i)
        client.Publish(Numbered(i));
    ASSERT_TRUE(m_reports.WaitForWarnings(2)); // refused, full

    ASSERT_TRUE(m_pBroker->Start());
    CTestSubscriber subscriber(m_pBroker->Port(), DATA_TOPIC);
    ASSERT_TRUE(subscriber.WaitSubscribed());
    ASSERT_TRUE(client.WaitUntilDelivered(std::chrono::seconds(30)));
    ASSERT_TRUE(subscriber.WaitForCount(DATA_TOPIC, 50));
    ASSERT_TRUE(m_reports.WaitForNotes(2)); // back, how many were dropped
    client.Stop();
    // The count can still be read after Stop.
    EXPECT_EQ(client.DroppedCount(), 150u);
    EXPECT_EQ(Payloads(subscriber.On(DATA_TOPIC)), NumberedPayloads(150, 50));
    const std::vector<std::string> warnings = m_reports.Warnings();
    ASSERT_EQ(warnings.size(), 2u);
    // The texts say that the message queue is full and, in the note, that the 150 oldest messages
    // were dropped. Contains leaves the order of the reports open.
    EXPECT_THAT(warnings, ::testing::Contains(HasSubstr("kolejka wiadomości jest pełna (2 kB)")));
    EXPECT_THAT(m_reports.Notes(), ::testing::Contains(HasSubstr("najstarsze wiadomości: 150")));
}

// More messages handed over than the client's thread has taken (here: before it runs) than
// it keeps: the oldest go, are counted and said once; the rest wait in the outbox.
TEST_F(MqttClientTest, AnOverflowingHandOverDropsTheOldestAndSaysSo) {
    m_pBroker->Stop();
    CMqttClient client;
    // Five more than the limit, all published before Start, when no client thread takes them.
    const int nCount = static_cast<int>(MQTT_HANDOVER_LIMIT) + 5;
    for (int i = 0; i < nCount; ++i)
        client.Publish(Numbered(i));
    ASSERT_TRUE(client.Start(Settings(), Outbox(), m_reports.Reporting()));
    ASSERT_TRUE(m_reports.WaitForWarnings(2)); // dropped, refused
    // An overflow drops a tenth of the limit at once, not one message at a time. If the limit were
    // 1000, 1005 messages would lose the first 100, and the five extra would cause no second drop.
    const std::size_t nDropped = MQTT_HANDOVER_LIMIT / 10;
    EXPECT_THAT(m_reports.Warnings(), ::testing::Contains(HasSubstr("pominięto najstarsze: " +
                                                                    std::to_string(nDropped))));
    EXPECT_EQ(client.DroppedCount(), nDropped);
    client.Stop();
    // The client is stopped first because an outbox serves one user at a time. Opened directly,
    // its first message shows where the drop ended: the oldest one kept has the number nDropped.
    CMqttOutbox outbox;
    ASSERT_TRUE(outbox.Open(Outbox(), MQTT_OUTBOX_LIMIT_DEFAULT));
    MqttMessage message;
    std::uint64_t nTicket = 0;
    ASSERT_TRUE(outbox.Next(message, nTicket));
    EXPECT_EQ(message.strPayload, Numbered(static_cast<int>(nDropped)).strPayload);
}

// Each problem a user can act on, reported once with its cause; the password never.
struct ProblemCase {
    // Shown by SCOPED_TRACE, so that a failure names its case.
    const char* pszName;
    // Turns the plain settings into those of the case. The folder is there for files the case
    // needs, among them the password file from SetUp.
    std::function<void(MqttSettings&, CMosquittoBroker&, const std::string& strFolder)> fnSetUp;
    // A part of the one warning expected; in the test of working connections an empty text means
    // no warning at all.
    const char* pszReport;
};

TEST_F(MqttClientTest, ProblemsAreReportedWithTheirCause) {
    // A login that works. Cases call it first and then spoil one thing, so that the report can
    // have no other cause.
    const auto login = [](MqttSettings& s, CMosquittoBroker& broker, const std::string& d) {
        s.nPort = broker.LoginPort();
        s.strUser = USER;
        s.strPasswordFile = d + "/password";
    };
    // Likewise a TLS connection that works, for the cases to spoil.
    const auto tls = [](MqttSettings& s, CMosquittoBroker& broker, const std::string&) {
        s.nPort = broker.TlsPort();
        s.bTls = true;
        s.strCaFile = s_certificates.strCaFile;
    };
    const ProblemCase cases[] = {
        {"wrong password",
         [&](MqttSettings& s, CMosquittoBroker& b, const std::string& d) {
             login(s, b, d);
             WriteBytes(d + "/wrong", "Zle-Haslo\n");
             chmod((d + "/wrong").c_str(), 0600);
             s.strPasswordFile = d + "/wrong";
         },
         "nie przyjął logowania"},
        {"no login where one is required",
         [](MqttSettings& s, CMosquittoBroker& b, const std::string&) { s.nPort = b.LoginPort(); },
         "nie przyjął logowania"},
        {"password file missing",
         [&](MqttSettings& s, CMosquittoBroker& b, const std::string& d) {
             login(s, b, d);
             s.strPasswordFile = d + "/none";
         },
         "nie można odczytać pliku hasła"},
        {"host not found",
         [](MqttSettings& s, CMosquittoBroker&, const std::string&) {
             // The ending .invalid is reserved and never resolves, so the lookup fails on any
             // network.
             s.strHost = "orvex-broker.invalid";
         },
         "nie znaleziono serwera"},
        {"connection refused",
         [](MqttSettings& s, CMosquittoBroker&, const std::string&) { s.nPort = FreeLocalPort(); },
         "odmawia połączenia"},
        {"certificate of another authority",
         [&](MqttSettings& s, CMosquittoBroker& b, const std::string& d) {
             tls(s, b, d);
             // A readable certificate file, but of an authority that did not sign the broker's
             // certificate: the check of the server fails, not the reading of the file.
             s.strCaFile = s_certificates.strOtherCaFile;
         },
         "certyfikat serwera nie przechodzi weryfikacji"},
        {"certificate not among the system's authorities",
         [&](MqttSettings& s, CMosquittoBroker& b, const std::string& d) {
             tls(s, b, d);
             // TLS stays on with no CA file named, so the system's authorities decide, and the
             // test authority is not among them.
             s.strCaFile.clear();
         },
         "certyfikat serwera nie przechodzi weryfikacji"},
        {"CA file missing",
         [&](MqttSettings& s, CMosquittoBroker& b, const std::string& d) {
             tls(s, b, d);
             s.strCaFile = d + "/none.crt";
         },
         "nie można odczytać pliku urzędu certyfikacji"},
        {"client certificate required, none given",
         [&](MqttSettings& s, CMosquittoBroker& b, const std::string& d) {
             tls(s, b, d);
             // Replaces the TLS port set by the helper; the server's certificate is accepted, and
             // what is missing is the client's own.
             s.nPort = b.ClientCertPort();
         },
         "wymaga certyfikatu klienta"},
        {"client key missing",
         [&](MqttSettings& s, CMosquittoBroker& b, const std::string& d) {
             tls(s, b, d);
             s.nPort = b.ClientCertPort();
             // The certificate exists and the key does not, so the report has to name the key
             // file.
             s.strCertFile = s_certificates.strClientCert;
             s.strKeyFile = d + "/none.key";
         },
         "nie można odczytać pliku klucza klienta"},
        {"plain connection to the TLS port",
         [](MqttSettings& s, CMosquittoBroker& b, const std::string&) { s.nPort = b.TlsPort(); },
         "serwer przerwał połączenie"},
    };
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // New for each case, so that the count of one warning belongs to this case alone.
        CReports reports;
        MqttSettings settings = Settings();
        c.fnSetUp(settings, *m_pBroker, m_folder.Path());
        CMqttClient client;
        // Start succeeds in spite of the bad settings: a connection problem comes through the
        // reports, not through the return value.
        ASSERT_TRUE(client.Start(settings, Outbox(), reports.Reporting()));
        client.Publish(Numbered(0));
        ASSERT_TRUE(reports.WaitForWarnings(1));
        client.Stop();
        const std::vector<std::string> warnings = reports.Warnings();
        ASSERT_EQ(warnings.size(), 1u) << warnings.back();
        EXPECT_THAT(warnings[0], HasSubstr(c.pszReport));
        // Both the right and the wrong password are looked for, as the cases use one or the other.
        EXPECT_THAT(warnings[0], Not(HasSubstr(PASSWORD)));
        EXPECT_THAT(warnings[0], Not(HasSubstr("Zle-Haslo")));
        EXPECT_FALSE(client.IsConnected());
    }
}

TEST_F(MqttClientTest, ConnectsOverTlsAndWithALogin) {
    const ProblemCase cases[] = {
        {"TLS with its CA",
         [](MqttSettings& s, CMosquittoBroker& b, const std::string&) {
             s.nPort = b.TlsPort();
             s.bTls = true;
             s.strCaFile = s_certificates.strCaFile;
         },
         ""},
        {"TLS by host name",
         [](MqttSettings& s, CMosquittoBroker& b, const std::string&) {
             // The default host is an address; here the certificate has to match a name.
             s.strHost = "localhost";
             s.nPort = b.TlsPort();
             s.bTls = true;
             s.strCaFile = s_certificates.strCaFile;
         },
         ""},
        {"TLS with a client certificate",
         [](MqttSettings& s, CMosquittoBroker& b, const std::string&) {
             s.nPort = b.ClientCertPort();
             s.bTls = true;
             s.strCaFile = s_certificates.strCaFile;
             s.strCertFile = s_certificates.strClientCert;
             s.strKeyFile = s_certificates.strClientKey;
         },
         ""},
        {"login",
         [](MqttSettings& s, CMosquittoBroker& b, const std::string& d) {
             s.nPort = b.LoginPort();
             s.strUser = USER;
             s.strPasswordFile = d + "/password";
         },
         ""},
        {"login with a password file others may read",
         [](MqttSettings& s, CMosquittoBroker& b, const std::string& d) {
             s.nPort = b.LoginPort();
             s.strUser = USER;
             // The login must work with this file, so the password is its first line without the
             // line ending, be it \n or \r\n, and the second line is ignored.
             WriteBytes(d + "/open-password", std::string(PASSWORD) + "\r\nsecond line\n");
             // Readable by others: this brings a warning but does not stop the login.
             chmod((d + "/open-password").c_str(), 0644);
             s.strPasswordFile = d + "/open-password";
         },
         "mogą czytać inni użytkownicy"},
    };
    // Listens on the plain port while the clients use the others; it is the same broker, so their
    // messages arrive here.
    CTestSubscriber subscriber(m_pBroker->Port(), DATA_TOPIC);
    ASSERT_TRUE(subscriber.WaitSubscribed());
    int nSent = 0;
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CReports reports;
        MqttSettings settings = Settings();
        c.fnSetUp(settings, *m_pBroker, m_folder.Path());
        CMqttClient client;
        ASSERT_TRUE(client.Start(settings, Outbox(), reports.Reporting()));
        // The number goes on from case to case, so the final comparison shows that each of the
        // five connections delivered its message.
        client.Publish(Numbered(nSent++));
        ASSERT_TRUE(client.WaitUntilDelivered(std::chrono::seconds(10)));
        client.Stop();
        const std::vector<std::string> warnings = reports.Warnings();
        if (*c.pszReport == '\0') {
            // The text after << is evaluated only when the check fails, and then front has a
            // warning to return.
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_THAT(warnings[0], HasSubstr(c.pszReport));
        }
    }
    ASSERT_TRUE(subscriber.WaitForCount(DATA_TOPIC, std::size(cases)));
    EXPECT_EQ(Payloads(subscriber.On(DATA_TOPIC)), NumberedPayloads(0, std::size(cases)));
}

TEST_F(MqttClientTest, AnOutboxThatCannotBeOpenedIsReported) {
    // A plain file stands where a folder would be needed, so the outbox folder below it cannot be
    // made.
    WriteBytes(m_folder / "file", "x");
    CMqttClient client;
    EXPECT_FALSE(client.Start(Settings(), m_folder / "file/outbox", m_reports.Reporting()));
    CMqttClient first;
    // The first client reports nowhere, so m_reports holds just the failures of the other two. It
    // lives to the end of the test and keeps the outbox taken.
    ASSERT_TRUE(first.Start(Settings(), Outbox(), {}));
    CMqttClient second;
    EXPECT_FALSE(second.Start(Settings(), Outbox(), m_reports.Reporting()));
    // The warnings say that the message queue cannot be opened and that another running program
    // already uses it. ElementsAre also fixes their number and order.
    EXPECT_THAT(m_reports.Warnings(),
                ::testing::ElementsAre(HasSubstr("nie można otworzyć kolejki wiadomości"),
                                       HasSubstr("używa już inny działający program")));
}

} // namespace
