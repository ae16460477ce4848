#include "mqtt/MqttClient.h"

#include "mqtt/MqttOutbox.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace {

constexpr char MSG_HOST_NOT_FOUND[] =
    "Publikowanie MQTT do %s: nie znaleziono serwera o tej nazwie";
constexpr char MSG_REFUSED[] = "Publikowanie MQTT do %s: serwer odmawia połączenia (nie działa "
                               "albo nasłuchuje na innym porcie)";
constexpr char MSG_NO_ANSWER[] = "Publikowanie MQTT do %s: serwer nie odpowiada (%s)";
constexpr char MSG_LOGIN[] = "Publikowanie MQTT do %s: serwer nie przyjął logowania (zła nazwa "
                             "użytkownika lub hasło albo brak uprawnień)";
constexpr char MSG_REJECTED[] = "Publikowanie MQTT do %s: serwer odrzucił połączenie (%s)";
constexpr char MSG_CERTIFICATE[] =
    "Publikowanie MQTT do %s: certyfikat serwera nie przechodzi weryfikacji (nieznany urząd "
    "certyfikacji, inna nazwa serwera albo certyfikat nieważny)";
constexpr char MSG_TLS[] = "Publikowanie MQTT do %s: nieudane połączenie szyfrowane (%s)";
constexpr char MSG_TLS_CLIENT_CERT_REQUIRED[] = "serwer wymaga certyfikatu klienta";
constexpr char MSG_TLS_NO_CLIENT_CERT[] =
    "serwer przerwał połączenie; może wymaga certyfikatu klienta";
constexpr char MSG_TLS_CLIENT_CERT_REFUSED[] =
    "serwer przerwał połączenie; może nie przyjął certyfikatu klienta";
constexpr char MSG_CLOSED[] = "Publikowanie MQTT do %s: serwer przerwał połączenie (%s)";
constexpr char MSG_BACK[] = "Publikowanie MQTT do %s działa ponownie";
constexpr char MSG_NO_HOST[] = "Publikowanie MQTT: nie podano nazwy serwera";
constexpr char MSG_CA_FILE[] =
    "Publikowanie MQTT: nie można odczytać pliku urzędu certyfikacji %s: %s";
constexpr char MSG_CERT_FILE[] =
    "Publikowanie MQTT: nie można odczytać pliku certyfikatu klienta %s: %s";
constexpr char MSG_KEY_FILE[] = "Publikowanie MQTT: nie można odczytać pliku klucza klienta %s: %s";
constexpr char MSG_CERT_WITHOUT_KEY[] =
    "Publikowanie MQTT: certyfikat klienta i jego klucz trzeba podać razem";
constexpr char MSG_PASSWORD_FILE[] = "Publikowanie MQTT: nie można odczytać pliku hasła %s: %s";
constexpr char MSG_PASSWORD_OPEN[] =
    "Publikowanie MQTT: plik hasła %s mogą czytać inni użytkownicy (zalecane: chmod 600)";
constexpr char MSG_OUTBOX_OPEN[] =
    "Publikowanie MQTT: nie można otworzyć kolejki wiadomości %s: %s";
constexpr char MSG_OUTBOX_BUSY[] =
    "Publikowanie MQTT: kolejki wiadomości %s używa już inny działający program";
constexpr char MSG_OUTBOX_WRITE[] =
    "Publikowanie MQTT: nie można zapisać kolejki wiadomości %s: %s";
constexpr char MSG_OUTBOX_DAMAGED[] =
    "Publikowanie MQTT: kolejka wiadomości %s była uszkodzona, uszkodzone wiadomości pominięto";
constexpr char MSG_OUTBOX_FULL[] = "Publikowanie MQTT: kolejka wiadomości jest pełna (%s), "
                                   "najstarsze wiadomości są usuwane";
constexpr char MSG_OUTBOX_DROPPED[] =
    "Publikowanie MQTT: z pełnej kolejki usunięto najstarsze wiadomości: %s";
constexpr char MSG_HANDOVER_DROPPED[] =
    "Publikowanie MQTT: wiadomości przychodziły szybciej, niż trafiały do kolejki na dysku; "
    "pominięto najstarsze: %s";
constexpr char MSG_TOPIC_REFUSED[] =
    "Publikowanie MQTT: wiadomości na temat %s nie można wysłać (%s)";

constexpr std::string_view TEXT_ONLINE = "online";
constexpr std::string_view TEXT_OFFLINE = "offline";
// At Stop: how long the messages on their way and then "offline" may take.
constexpr std::chrono::milliseconds STOP_GRACE{2000};
constexpr std::chrono::milliseconds FLUSH_PERIOD{1000};

using Clock = std::chrono::steady_clock;

std::string Text(const char* pszFormat, const std::string& strFirst = {},
                 const std::string& strSecond = {}) {
    char text[1024];
    std::snprintf(text, sizeof text, pszFormat, strFirst.c_str(), strSecond.c_str());
    return text;
}

std::string ErrorText(int nError) {
    char description[256];
    return strerror_r(nError, description, sizeof description);
}

// A size as the settings give it: whole megabytes, or kilobytes below one.
std::string SizeText(std::uint64_t nBytes) {
    constexpr std::uint64_t MB = 1024 * 1024;
    if (nBytes >= MB)
        return std::to_string((nBytes + MB / 2) / MB) + " MB";
    return std::to_string((nBytes + 1023) / 1024) + " kB";
}

std::once_flag g_libraryInit;

} // namespace

// Everything the client's thread owns: the outbox, the library's handle for the connection
// in progress, the pause before the next attempt and what has been reported.
class CMqttClient::CSession {
public:
    CSession(CMqttClient& owner, MqttSettings settings, MqttReporting reporting)
        : m_owner(owner), m_settings(std::move(settings)), m_reporting(std::move(reporting)),
          m_strServer(m_settings.strHost + ":" + std::to_string(m_settings.nPort)),
          m_strStatusTopic(MqttAvailabilityTopic(m_settings)) {}
    ~CSession() { EndHandle(); }

    bool OpenOutbox(const std::string& strFolder) {
        m_strOutbox = strFolder;
        if (m_outbox.Open(strFolder, m_settings.nOutboxLimit))
            return true;
        const int nError = m_outbox.GetLastError();
        Warn(nError == EWOULDBLOCK ? Text(MSG_OUTBOX_BUSY, strFolder)
                                   : Text(MSG_OUTBOX_OPEN, strFolder, ErrorText(nError)));
        return false;
    }

    void Run();

private:
    // --- The thread's loop
    bool TakeHandedOver();
    void BeginAttempt();
    bool ConfigureTls();
    bool ConfigureLogin();
    void SendWindow();
    int WriteOut();
    void Pump(std::chrono::milliseconds timeout);
    void Connected();
    void Ended(int nRc, int nError);
    void Failed(const std::string& strReport);
    void EndHandle();
    void Shutdown();
    void PumpUntil(const std::function<bool()>& fnDone, Clock::time_point deadline);
    void CheckOutbox();
    void UpdateDelivered();

    // --- Reports
    void Warn(const std::string& strText) {
        if (m_reporting.fnWarning)
            m_reporting.fnWarning(strText);
    }
    void Note(const std::string& strText) {
        if (m_reporting.fnNote)
            m_reporting.fnNote(strText);
    }
    void ReportProblem(const std::string& strText) {
        if (strText.empty() || strText == m_strReported)
            return;
        m_strReported = strText;
        Warn(strText);
    }

    // --- The library's callbacks (on this thread, inside the loop functions)
    static void OnConnect(mosquitto*, void* pObj, int nRc) {
        auto* p = static_cast<CSession*>(pObj);
        if (nRc == 0)
            p->m_bJustConnected = true;
        else
            p->m_nConnack = nRc;
    }
    static void OnPublish(mosquitto*, void* pObj, int nMid) {
        auto* p = static_cast<CSession*>(pObj);
        if (nMid == p->m_nOfflineMid)
            p->m_bOfflineAcknowledged = true;
        const auto it = p->m_inflight.find(nMid);
        if (it == p->m_inflight.end())
            return;
        p->m_outbox.Acknowledge(it->second);
        p->m_inflight.erase(it);
    }
    static void OnLog(mosquitto*, void* pObj, int, const char* pszText) {
        auto* p = static_cast<CSession*>(pObj);
        const std::string_view text = pszText;
        if (text.find("certificate verify failed") != std::string_view::npos)
            p->m_bCertificateFailed = true;
        if (text.starts_with("OpenSSL Error") && p->m_strTlsError.empty()) {
            const std::size_t nColon = text.find(": ");
            p->m_strTlsError = text.substr(nColon == std::string_view::npos ? 0 : nColon + 2);
        }
    }

    CMqttClient& m_owner;
    const MqttSettings m_settings;
    const MqttReporting m_reporting;
    const std::string m_strServer; // "host:port" in reports
    const std::string m_strStatusTopic;
    std::string m_strOutbox;
    CMqttOutbox m_outbox;

    mosquitto* m_pMosq = nullptr;
    bool m_bTcpPending = false; // the socket is still connecting
    bool m_bConnected = false;  // the broker accepted us
    Clock::time_point m_attemptDeadline;
    Clock::time_point m_nextAttempt;
    std::chrono::milliseconds m_pause = MQTT_FIRST_PAUSE;
    std::unordered_map<int, std::uint64_t> m_inflight; // message id -> outbox ticket

    // Filled by the callbacks during one attempt.
    bool m_bJustConnected = false;
    int m_nConnack = 0;
    bool m_bCertificateFailed = false;
    std::string m_strTlsError;
    int m_nOfflineMid = -1;
    bool m_bOfflineAcknowledged = false;

    std::string m_strReported; // the problem last reported; empty while all is well
    bool m_bPasswordWarned = false;
    bool m_bTopicWarned = false;
    bool m_bWriteWarned = false;
    std::uint64_t m_nDamagedReported = 0;
    std::uint64_t m_nDroppedReported = 0; // the outbox's count when the episode began
    std::uint64_t m_nHandoverDropped = 0; // dropped before they reached the outbox
    bool m_bDropping = false;
};

// --- The owner's side ------------------------------------------------------------------------

CMqttClient::CMqttClient() {
    std::call_once(g_libraryInit, [] { mosquitto_lib_init(); });
    m_fdWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CMqttClient::~CMqttClient() {
    Stop();
    if (m_fdWake >= 0)
        close(m_fdWake);
}

bool CMqttClient::Start(const MqttSettings& settings, const std::string& strOutboxFolder,
                        MqttReporting reporting) {
    if (m_thread.joinable() || m_fdWake < 0)
        return false;
    auto pSession = std::make_unique<CSession>(*this, settings, std::move(reporting));
    if (!pSession->OpenOutbox(strOutboxFolder))
        return false;
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = false;
        // The outbox found may hold messages: the thread says when they are out.
        m_bDelivered = false;
    }
    m_nDropped = 0;
    m_thread = std::thread([this, pSession = std::move(pSession)]() mutable {
        pSession->Run();
        pSession.reset();
        m_bConnected = false;
    });
    return true;
}

void CMqttClient::Stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    Wake();
    m_thread.join();
}

void CMqttClient::Publish(MqttMessage message) {
    bool bWake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_handedOver.size() >= MQTT_HANDOVER_LIMIT) {
            const std::size_t nDrop = MQTT_HANDOVER_LIMIT / 10;
            m_handedOver.erase(m_handedOver.begin(), m_handedOver.begin() + nDrop);
            m_nHandoverDropped += nDrop;
        }
        bWake = m_handedOver.empty();
        m_handedOver.push_back(std::move(message));
        m_bDelivered = false;
    }
    if (bWake)
        Wake();
}

bool CMqttClient::WaitUntilDelivered(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_cvDelivered.wait_for(lock, timeout, [this] { return m_bDelivered; });
}

void CMqttClient::Wake() {
    const std::uint64_t nOne = 1;
    [[maybe_unused]] const ssize_t n = write(m_fdWake, &nOne, sizeof nOne);
}

// --- The client's thread ---------------------------------------------------------------------

void CMqttClient::CSession::Run() {
    auto nextFlush = Clock::now() + FLUSH_PERIOD;
    m_nextAttempt = Clock::now();
    CheckOutbox();
    while (!TakeHandedOver()) {
        if (!m_pMosq && Clock::now() >= m_nextAttempt)
            BeginAttempt();
        if (m_bConnected)
            SendWindow();
        CheckOutbox();
        UpdateDelivered();

        const Clock::time_point now = Clock::now();
        Clock::time_point until = std::min(now + FLUSH_PERIOD, nextFlush);
        if (!m_pMosq)
            until = std::min(until, m_nextAttempt);
        else if (!m_bConnected)
            until = std::min(until, m_attemptDeadline);
        Pump(
            std::chrono::ceil<std::chrono::milliseconds>(std::max(until - now, Clock::duration{})));
        if (Clock::now() >= nextFlush) {
            m_outbox.Flush();
            nextFlush = Clock::now() + FLUSH_PERIOD;
        }
    }
    Shutdown();
}

// Moves what was handed over into the outbox; true once Stop has been asked for.
bool CMqttClient::CSession::TakeHandedOver() {
    std::vector<MqttMessage> batch;
    bool bStopping = false;
    std::uint64_t nHandoverDropped = 0;
    {
        std::lock_guard lock(m_owner.m_mutex);
        batch.swap(m_owner.m_handedOver);
        bStopping = m_owner.m_bStopping;
        // Counted where they were dropped, said here, where the event log may be written.
        nHandoverDropped = std::exchange(m_owner.m_nHandoverDropped, 0);
    }
    if (nHandoverDropped > 0) {
        Warn(Text(MSG_HANDOVER_DROPPED, std::to_string(nHandoverDropped)));
        m_nHandoverDropped += nHandoverDropped;
    }
    if (!batch.empty()) {
        if (m_outbox.Append(batch)) {
            m_bWriteWarned = false;
        } else if (!m_bWriteWarned) {
            m_bWriteWarned = true;
            Warn(Text(MSG_OUTBOX_WRITE, m_strOutbox, ErrorText(m_outbox.GetLastError())));
        }
    }
    m_owner.m_nDropped = m_outbox.DroppedCount() + m_nHandoverDropped;
    return bStopping;
}

void CMqttClient::CSession::BeginAttempt() {
    m_bJustConnected = false;
    m_nConnack = 0;
    m_bCertificateFailed = false;
    m_strTlsError.clear();
    if (m_settings.strHost.empty())
        return Failed(MSG_NO_HOST);

    m_pMosq = mosquitto_new(nullptr, true, this);
    if (!m_pMosq)
        return Failed(Text(MSG_CLOSED, m_strServer, ErrorText(ENOMEM)));
    mosquitto_connect_callback_set(m_pMosq, OnConnect);
    mosquitto_publish_callback_set(m_pMosq, OnPublish);
    mosquitto_log_callback_set(m_pMosq, OnLog);
    mosquitto_int_option(m_pMosq, MOSQ_OPT_TCP_NODELAY, 1);
    // The library's own window (20 by default) would hold back what SendWindow hands it.
    mosquitto_int_option(m_pMosq, MOSQ_OPT_SEND_MAXIMUM, MQTT_MAX_INFLIGHT);
    mosquitto_will_set(m_pMosq, m_strStatusTopic.c_str(), static_cast<int>(TEXT_OFFLINE.size()),
                       TEXT_OFFLINE.data(), 1, true);
    if (m_settings.bTls && !ConfigureTls())
        return;
    if (!ConfigureLogin())
        return;

    errno = 0;
    const int nRc = mosquitto_connect_async(m_pMosq, m_settings.strHost.c_str(), m_settings.nPort,
                                            MQTT_KEEPALIVE_SECONDS);
    if (nRc != MOSQ_ERR_SUCCESS)
        return Ended(nRc, errno);
    m_bTcpPending = true;
    m_attemptDeadline = Clock::now() + MQTT_CONNECT_TIMEOUT;
}

bool CMqttClient::CSession::ConfigureTls() {
    const std::string& strCa = m_settings.strCaFile;
    const std::string& strCert = m_settings.strCertFile;
    const std::string& strKey = m_settings.strKeyFile;
    for (auto [pstrPath, pszMessage] :
         {std::pair{&strCa, MSG_CA_FILE}, std::pair{&strCert, MSG_CERT_FILE},
          std::pair{&strKey, MSG_KEY_FILE}}) {
        if (!pstrPath->empty() && access(pstrPath->c_str(), R_OK) != 0) {
            Failed(Text(pszMessage, *pstrPath, ErrorText(errno)));
            return false;
        }
    }
    if (strCert.empty() != strKey.empty()) {
        Failed(MSG_CERT_WITHOUT_KEY);
        return false;
    }
    // Without a CA file the system's certificate authorities vouch for the server.
    if (strCa.empty())
        mosquitto_int_option(m_pMosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    // A key protected by a passphrase cannot be opened unattended: no passphrase is given,
    // rather than the library asking on the terminal.
    const auto noPassphrase = [](char*, int, int, void*) { return 0; };
    const int nRc = mosquitto_tls_set(m_pMosq, strCa.empty() ? nullptr : strCa.c_str(),
                                      strCa.empty() ? "/etc/ssl/certs" : nullptr,
                                      strCert.empty() ? nullptr : strCert.c_str(),
                                      strKey.empty() ? nullptr : strKey.c_str(), noPassphrase);
    if (nRc != MOSQ_ERR_SUCCESS) {
        Failed(Text(MSG_TLS, m_strServer, mosquitto_strerror(nRc)));
        return false;
    }
    return true;
}

// The user name and the first line of the password file.
bool CMqttClient::CSession::ConfigureLogin() {
    if (m_settings.strUser.empty())
        return true;
    std::string strPassword;
    const std::string& strFile = m_settings.strPasswordFile;
    if (!strFile.empty()) {
        const int fd = open(strFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            Failed(Text(MSG_PASSWORD_FILE, strFile, ErrorText(errno)));
            return false;
        }
        struct stat st {};
        if (fstat(fd, &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) && !m_bPasswordWarned) {
            m_bPasswordWarned = true;
            Warn(Text(MSG_PASSWORD_OPEN, strFile));
        }
        char buffer[1024];
        ssize_t n = 0;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) {
            strPassword.append(buffer, static_cast<std::size_t>(n));
            if (strPassword.find('\n') != std::string::npos)
                break;
        }
        const int nError = errno;
        explicit_bzero(buffer, sizeof buffer);
        close(fd);
        if (n < 0) {
            explicit_bzero(strPassword.data(), strPassword.size());
            Failed(Text(MSG_PASSWORD_FILE, strFile, ErrorText(nError)));
            return false;
        }
        const std::size_t nEnd = strPassword.find_first_of("\r\n");
        if (nEnd != std::string::npos) {
            explicit_bzero(strPassword.data() + nEnd, strPassword.size() - nEnd);
            strPassword.resize(nEnd);
        }
    }
    const int nRc = mosquitto_username_pw_set(m_pMosq, m_settings.strUser.c_str(),
                                              strFile.empty() ? nullptr : strPassword.c_str());
    explicit_bzero(strPassword.data(), strPassword.size());
    if (nRc != MOSQ_ERR_SUCCESS) {
        Failed(Text(MSG_REJECTED, m_strServer, mosquitto_strerror(nRc)));
        return false;
    }
    return true;
}

// Hands the library the next messages of the outbox, as many as may be on their way, and
// sends them.
void CMqttClient::CSession::SendWindow() {
    // Topped up after every batch of acknowledgements read, not only once the window has
    // half emptied: the broker never runs dry, and the TCP acknowledgement of its replies
    // rides on our data at once. A client that only reads for a while leaves the broker's
    // small replies waiting for a delayed acknowledgement, and the drain slows markedly.
    MqttMessage message;
    std::uint64_t nTicket = 0;
    while (m_pMosq && m_bConnected && m_inflight.size() < MQTT_MAX_INFLIGHT &&
           m_outbox.Next(message, nTicket)) {
        int nMid = 0;
        errno = 0;
        const int nRc = mosquitto_publish(m_pMosq, &nMid, message.strTopic.c_str(),
                                          static_cast<int>(message.strPayload.size()),
                                          message.strPayload.data(), 1, message.bRetain);
        if (nRc == MOSQ_ERR_SUCCESS) {
            m_inflight.emplace(nMid, nTicket);
            continue;
        }
        if (nRc == MOSQ_ERR_INVAL || nRc == MOSQ_ERR_PAYLOAD_SIZE ||
            nRc == MOSQ_ERR_MALFORMED_UTF8 || nRc == MOSQ_ERR_OVERSIZE_PACKET) {
            // A message no broker takes would stop everything behind it.
            m_outbox.Acknowledge(nTicket);
            if (!m_bTopicWarned) {
                m_bTopicWarned = true;
                Warn(Text(MSG_TOPIC_REFUSED, message.strTopic, mosquitto_strerror(nRc)));
            }
            continue;
        }
        // The connection failed under the message; it goes again after the next one.
        return Ended(nRc, errno);
    }
    if (m_pMosq && mosquitto_want_write(m_pMosq)) {
        errno = 0;
        if (const int nRc = WriteOut(); nRc != MOSQ_ERR_SUCCESS)
            return Ended(nRc, errno);
    }
}

// Sends what the library has queued. The library writes packet by packet; the socket is
// corked meanwhile so that a burst leaves in full segments and wakes the broker once, not
// once per message.
int CMqttClient::CSession::WriteOut() {
    const int fd = mosquitto_socket(m_pMosq);
    int nOn = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_CORK, &nOn, sizeof nOn);
    const int nRc = mosquitto_loop_write(m_pMosq, 1);
    const int nError = errno;
    int nOff = 0;
    setsockopt(fd, IPPROTO_TCP, TCP_CORK, &nOff, sizeof nOff);
    errno = nError;
    return nRc;
}

// Waits for the socket or a wake-up at most timeout and lets the library do its work.
void CMqttClient::CSession::Pump(std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{m_owner.m_fdWake, POLLIN, 0}, {-1, 0, 0}};
    nfds_t nCount = 1;
    if (m_pMosq && mosquitto_socket(m_pMosq) >= 0) {
        fds[1].fd = mosquitto_socket(m_pMosq);
        fds[1].events = static_cast<short>(
            POLLIN | (m_bTcpPending || mosquitto_want_write(m_pMosq) ? POLLOUT : 0));
        nCount = 2;
    }
    const int nReady = poll(fds, nCount, static_cast<int>(timeout.count()));
    if (nReady > 0 && (fds[0].revents & POLLIN)) {
        std::uint64_t nCounter = 0;
        [[maybe_unused]] const ssize_t n = read(m_owner.m_fdWake, &nCounter, sizeof nCounter);
    }
    if (!m_pMosq)
        return;

    if (nCount == 2 && m_bTcpPending && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
        int nError = 0;
        socklen_t nLength = sizeof nError;
        getsockopt(fds[1].fd, SOL_SOCKET, SO_ERROR, &nError, &nLength);
        if (nError != 0)
            return Ended(MOSQ_ERR_ERRNO, nError);
        m_bTcpPending = false;
    }
    if (!m_bTcpPending) {
        int nRc = MOSQ_ERR_SUCCESS;
        if (nCount == 2 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP))) {
            errno = 0;
            nRc = mosquitto_loop_read(m_pMosq, 1);
        }
        if (nRc == MOSQ_ERR_SUCCESS && mosquitto_want_write(m_pMosq)) {
            errno = 0;
            nRc = WriteOut();
        }
        if (nRc != MOSQ_ERR_SUCCESS)
            return Ended(nRc, errno);
        if (m_bJustConnected)
            Connected();
    }
    errno = 0;
    if (const int nRc = mosquitto_loop_misc(m_pMosq); nRc != MOSQ_ERR_SUCCESS)
        return Ended(nRc, errno);
    if (!m_bConnected && Clock::now() >= m_attemptDeadline)
        return Ended(MOSQ_ERR_ERRNO, ETIMEDOUT);
}

void CMqttClient::CSession::Connected() {
    m_bJustConnected = false;
    m_bConnected = true;
    m_owner.m_bConnected = true;
    m_pause = MQTT_FIRST_PAUSE;
    // The log tells certificate failures apart during an attempt; afterwards it would only
    // cost a formatted line per message.
    mosquitto_log_callback_set(m_pMosq, nullptr);
    // From now on publishing only queues the packet in the library (rather than writing it at
    // once, a segment per message); WriteOut sends what has gathered. Not before: during the
    // attempt the login must follow the encrypted handshake at once, or a server that refuses
    // us resets the connection before its reason can be read.
    mosquitto_threaded_set(m_pMosq, true);
    mosquitto_publish(m_pMosq, nullptr, m_strStatusTopic.c_str(),
                      static_cast<int>(TEXT_ONLINE.size()), TEXT_ONLINE.data(), 1, true);
    if (!m_strReported.empty()) {
        m_strReported.clear();
        Note(Text(MSG_BACK, m_strServer));
    }
}

// The attempt or the connection ended with the library's result nRc (and errno nError).
void CMqttClient::CSession::Ended(int nRc, int nError) {
    // A connection that had worked is simply tried again; only a failed attempt is news.
    if (m_bConnected)
        return Failed({});
    if (m_nConnack == 4 || m_nConnack == 5)
        return Failed(Text(MSG_LOGIN, m_strServer));
    if (m_nConnack != 0)
        return Failed(Text(MSG_REJECTED, m_strServer, mosquitto_connack_string(m_nConnack)));
    if (m_bCertificateFailed)
        return Failed(Text(MSG_CERTIFICATE, m_strServer));
    if (nRc == MOSQ_ERR_EAI || nRc == MOSQ_ERR_LOOKUP)
        return Failed(Text(MSG_HOST_NOT_FOUND, m_strServer));
    if (nError == ECONNREFUSED)
        return Failed(Text(MSG_REFUSED, m_strServer));
    if (nError == ETIMEDOUT || nError == EHOSTUNREACH || nError == ENETUNREACH ||
        nRc == MOSQ_ERR_KEEPALIVE)
        return Failed(Text(MSG_NO_ANSWER, m_strServer, ErrorText(nError ? nError : ETIMEDOUT)));
    if (m_strTlsError.find("alert certificate required") != std::string::npos)
        return Failed(Text(MSG_TLS, m_strServer, MSG_TLS_CLIENT_CERT_REQUIRED));
    if (nRc == MOSQ_ERR_TLS || nRc == MOSQ_ERR_TLS_HANDSHAKE || !m_strTlsError.empty())
        return Failed(Text(MSG_TLS, m_strServer,
                           m_strTlsError.empty() ? mosquitto_strerror(nRc) : m_strTlsError));
    // A server that ends the encrypted session before accepting the login gives no reason;
    // the usual one is the client certificate.
    if (m_settings.bTls && (nError == EPROTO || nRc == MOSQ_ERR_CONN_LOST))
        return Failed(Text(MSG_TLS, m_strServer,
                           m_settings.strCertFile.empty() ? MSG_TLS_NO_CLIENT_CERT
                                                          : MSG_TLS_CLIENT_CERT_REFUSED));
    if (nRc == MOSQ_ERR_ERRNO && nError != 0)
        return Failed(Text(MSG_CLOSED, m_strServer, ErrorText(nError)));
    Failed(Text(MSG_CLOSED, m_strServer, mosquitto_strerror(nRc)));
}

// Drops the connection, reports strReport (unless empty or said already) and sets the pause
// before the next attempt. Messages on their way go again, in order, next time.
void CMqttClient::CSession::Failed(const std::string& strReport) {
    const bool bWasConnected = m_bConnected;
    EndHandle();
    ReportProblem(strReport);
    m_nextAttempt = Clock::now() + m_pause;
    if (!bWasConnected)
        m_pause = std::min(m_pause * 2, MQTT_PAUSE_LIMIT);
}

void CMqttClient::CSession::EndHandle() {
    if (m_pMosq)
        mosquitto_destroy(m_pMosq);
    m_pMosq = nullptr;
    m_bTcpPending = false;
    m_bConnected = false;
    m_owner.m_bConnected = false;
    m_inflight.clear();
    m_outbox.Rewind();
}

void CMqttClient::CSession::PumpUntil(const std::function<bool()>& fnDone,
                                      Clock::time_point deadline) {
    while (m_bConnected && !fnDone()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return;
        Pump(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    }
}

// In order: the messages on their way get a moment to be acknowledged, "offline" is
// published, the connection is closed, the position is saved.
void CMqttClient::CSession::Shutdown() {
    if (m_bConnected) {
        PumpUntil([this] { return m_inflight.empty(); }, Clock::now() + STOP_GRACE);
        if (m_bConnected) {
            m_bOfflineAcknowledged = false;
            mosquitto_publish(m_pMosq, &m_nOfflineMid, m_strStatusTopic.c_str(),
                              static_cast<int>(TEXT_OFFLINE.size()), TEXT_OFFLINE.data(), 1, true);
            PumpUntil([this] { return m_bOfflineAcknowledged; }, Clock::now() + STOP_GRACE);
        }
        if (m_bConnected) {
            mosquitto_disconnect(m_pMosq);
            PumpUntil([this] { return !mosquitto_want_write(m_pMosq); }, Clock::now() + STOP_GRACE);
        }
    }
    EndHandle();
    CheckOutbox();
    if (m_bDropping)
        Note(
            Text(MSG_OUTBOX_DROPPED, std::to_string(m_outbox.DroppedCount() - m_nDroppedReported)));
    m_outbox.Close();
    UpdateDelivered();
}

// Reports a full outbox once when it starts dropping, and how many it dropped once it has
// emptied; damage found in it once.
void CMqttClient::CSession::CheckOutbox() {
    if (m_outbox.DamagedCount() > m_nDamagedReported) {
        if (m_nDamagedReported == 0)
            Warn(Text(MSG_OUTBOX_DAMAGED, m_strOutbox));
        m_nDamagedReported = m_outbox.DamagedCount();
    }
    if (!m_bDropping && m_outbox.DroppedCount() > m_nDroppedReported) {
        m_bDropping = true;
        Warn(Text(MSG_OUTBOX_FULL, SizeText(m_settings.nOutboxLimit)));
    } else if (m_bDropping && m_outbox.IsEmpty()) {
        m_bDropping = false;
        Note(
            Text(MSG_OUTBOX_DROPPED, std::to_string(m_outbox.DroppedCount() - m_nDroppedReported)));
        m_nDroppedReported = m_outbox.DroppedCount();
    }
}

void CMqttClient::CSession::UpdateDelivered() {
    const bool bEmpty = m_outbox.IsEmpty();
    std::lock_guard lock(m_owner.m_mutex);
    if (bEmpty && m_owner.m_handedOver.empty() && !m_owner.m_bDelivered) {
        m_owner.m_bDelivered = true;
        m_owner.m_cvDelivered.notify_all();
    }
}
