#pragma once
// A real mosquitto broker for tests and benchmarks, in a folder of the caller's: started on
// 127.0.0.1 on free ports with a configuration written there, stopped, and started again on
// the same ports with its saved state (persistent sessions survive). Four listeners: plain
// and open to anyone; plain with a password file (EnableLogin); TLS with a certificate made
// at test time by openssl, and TLS that also requires a client certificate (EnableTls).

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs a program found on PATH to its end, its output into strLog; true when it ended with 0.
inline bool RunTool(std::vector<std::string> args, const std::string& strLog = "/dev/null") {
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(strLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The mosquitto program, or the empty text when it is not installed.
inline std::string MosquittoProgram() {
    for (const char* psz :
         {"/usr/sbin/mosquitto", "/usr/bin/mosquitto", "/usr/local/sbin/mosquitto"})
        if (access(psz, X_OK) == 0)
            return psz;
    return {};
}

// A port on 127.0.0.1 that nothing listens on at the moment.
inline int FreeLocalPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLength = sizeof address;
    int nPort = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &nLength) == 0)
        nPort = ntohs(address.sin_port);
    close(fd);
    return nPort;
}

inline bool AcceptsConnections(int nPort) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(nPort));
    const bool bAccepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bAccepted;
}

// A certificate authority, a server certificate it signed for 127.0.0.1 and localhost, a
// client certificate it signed, and a second authority that signed nothing the server shows.
struct TestCertificates {
    std::string strCaFile;
    std::string strServerCert;
    std::string strServerKey;
    std::string strClientCert;
    std::string strClientKey;
    std::string strOtherCaFile;
};

inline bool MakeTestCertificates(const std::string& strFolder, TestCertificates& certificates) {
    const std::string d = strFolder + "/";
    const std::string strLog = d + "openssl.log";
    const auto newKey = [&](const std::string& strName) {
        return RunTool({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-out", d + strName},
                       strLog);
    };
    const auto selfSigned = [&](const std::string& strKey, const std::string& strCert,
                                const std::string& strName) {
        return RunTool({"openssl", "req", "-x509", "-new", "-key", d + strKey, "-out", d + strCert,
                        "-days", "2", "-subj", "/CN=" + strName},
                       strLog);
    };
    // A key and a certificate for strName signed by the first authority.
    const auto signedCertificate = [&](const std::string& strBase, const std::string& strName,
                                       const std::string& strExtensions) {
        std::vector<std::string> sign = {"openssl",
                                         "x509",
                                         "-req",
                                         "-in",
                                         d + strBase + ".csr",
                                         "-CA",
                                         d + "ca.crt",
                                         "-CAkey",
                                         d + "ca.key",
                                         "-CAcreateserial",
                                         "-out",
                                         d + strBase + ".crt",
                                         "-days",
                                         "2"};
        if (!strExtensions.empty()) {
            std::ofstream(d + strBase + ".ext") << strExtensions << "\n";
            sign.insert(sign.end(), {"-extfile", d + strBase + ".ext"});
        }
        return newKey(strBase + ".key") &&
               RunTool({"openssl", "req", "-new", "-key", d + strBase + ".key", "-out",
                        d + strBase + ".csr", "-subj", "/CN=" + strName},
                       strLog) &&
               RunTool(sign, strLog);
    };
    const bool bMade =
        newKey("ca.key") && selfSigned("ca.key", "ca.crt", "Orvex test CA") &&
        newKey("other-ca.key") && selfSigned("other-ca.key", "other-ca.crt", "Other test CA") &&
        signedCertificate("server", "localhost", "subjectAltName=IP:127.0.0.1,DNS:localhost") &&
        signedCertificate("client", "orvex-client", "");
    certificates = {d + "ca.crt",     d + "server.crt", d + "server.key",
                    d + "client.crt", d + "client.key", d + "other-ca.crt"};
    return bMade;
}

class CMosquittoBroker {
public:
    explicit CMosquittoBroker(std::string strFolder)
        : m_strFolder(std::move(strFolder)), m_nPort(FreeLocalPort()),
          m_nLoginPort(FreeLocalPort()), m_nTlsPort(FreeLocalPort()),
          m_nClientCertPort(FreeLocalPort()) {}
    ~CMosquittoBroker() { Stop(); }
    CMosquittoBroker(const CMosquittoBroker&) = delete;
    CMosquittoBroker& operator=(const CMosquittoBroker&) = delete;

    int Port() const { return m_nPort; }
    int LoginPort() const { return m_nLoginPort; }
    int TlsPort() const { return m_nTlsPort; }
    int ClientCertPort() const { return m_nClientCertPort; }
    std::string LogFile() const { return m_strFolder + "/mosquitto.log"; }
    // Processor time the running broker has used, in seconds; -1 when it is not running.
    double CpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
        std::string strStat;
        if (m_pid <= 0 || !std::getline(stat, strStat))
            return -1;
        // Fields after the command name (which may hold spaces) in parentheses: utime is the
        // 12th, stime the 13th, in clock ticks.
        std::istringstream fields(strStat.substr(strStat.rfind(')') + 2));
        std::string strField;
        double dTicks = 0;
        for (int i = 1; i <= 13 && fields >> strField; ++i)
            if (i >= 12)
                dTicks += std::stod(strField);
        return dTicks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    // The login listener takes this user with this password (made with mosquitto_passwd).
    bool EnableLogin(const std::string& strUser, const std::string& strPassword) {
        m_strPasswordFile = m_strFolder + "/passwords";
        std::ofstream(m_strPasswordFile).flush();
        return RunTool({"mosquitto_passwd", "-b", m_strPasswordFile, strUser, strPassword});
    }
    void EnableTls(const TestCertificates& certificates) { m_certificates = certificates; }

    // Starts the broker and waits until it listens; false when it did not within 10 s.
    bool Start() {
        WriteConfiguration();
        const std::string strProgram = MosquittoProgram();
        const std::string strConfig = m_strFolder + "/mosquitto.conf";
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = open(LogFile().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            execl(strProgram.c_str(), "mosquitto", "-c", strConfig.c_str(), nullptr);
            _exit(127);
        }
        // The broker is another process: its readiness can only be seen from outside.
        for (int i = 0; i < 500; ++i) {
            if (AcceptsConnections(m_nPort) &&
                (m_certificates.strCaFile.empty() || AcceptsConnections(m_nTlsPort)))
                return true;
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Ends the broker in order (it saves its state) and waits for it.
    void Stop() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    void WriteConfiguration() const {
        std::ofstream conf(m_strFolder + "/mosquitto.conf");
        // As root the broker would otherwise change to a user that cannot read this folder.
        if (const passwd* pUser = getpwuid(geteuid()))
            conf << "user " << pUser->pw_name << "\n";
        // A test's subscriber takes every message, however fast they come: the default
        // queue of 1000 per client would pass over some while the subscriber catches up.
        conf << "per_listener_settings true\n"
             << "max_queued_messages 0\n"
             << "persistence true\n"
             << "persistence_location " << m_strFolder << "/\n"
             << "listener " << m_nPort << " 127.0.0.1\n"
             << "allow_anonymous true\n";
        if (!m_strPasswordFile.empty())
            conf << "listener " << m_nLoginPort << " 127.0.0.1\n"
                 << "allow_anonymous false\n"
                 << "password_file " << m_strPasswordFile << "\n";
        if (!m_certificates.strCaFile.empty())
            conf << "listener " << m_nTlsPort << " 127.0.0.1\n"
                 << "allow_anonymous true\n"
                 << "cafile " << m_certificates.strCaFile << "\n"
                 << "certfile " << m_certificates.strServerCert << "\n"
                 << "keyfile " << m_certificates.strServerKey << "\n"
                 << "listener " << m_nClientCertPort << " 127.0.0.1\n"
                 << "allow_anonymous true\n"
                 << "cafile " << m_certificates.strCaFile << "\n"
                 << "certfile " << m_certificates.strServerCert << "\n"
                 << "keyfile " << m_certificates.strServerKey << "\n"
                 << "require_certificate true\n";
    }

    std::string m_strFolder;
    int m_nPort;
    int m_nLoginPort;
    int m_nTlsPort;
    int m_nClientCertPort;
    std::string m_strPasswordFile;
    TestCertificates m_certificates;
    pid_t m_pid = -1;
};
