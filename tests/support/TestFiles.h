#pragma once
// Small helpers for tests that work on files: a temporary folder that cleans up after
// itself, whole-file reads and writes, running a piece of a test in a child process, and
// making file permissions count for a test that runs as root.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/capability.h>
#include <string>
#include <string_view>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

class CTempFolder {
public:
    CTempFolder() {
        std::string strTemplate = (std::filesystem::temp_directory_path() / "orvex-test-XXXXXX");
        if (mkdtemp(strTemplate.data()))
            m_strPath = strTemplate;
    }
    ~CTempFolder() {
        // Folders a test made read-only must be opened up again before they can be emptied.
        std::error_code error;
        std::filesystem::permissions(m_strPath, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        for (auto it = std::filesystem::recursive_directory_iterator(m_strPath, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory(error) && !it->is_symlink(error))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, error);
        }
        std::filesystem::remove_all(m_strPath, error);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_strPath; }
    std::string operator/(std::string_view name) const {
        return m_strPath + "/" + std::string(name);
    }

private:
    std::string m_strPath;
};

inline std::string ReadBytes(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& strPath, std::string_view bytes) {
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string& strPath) {
    return access(strPath.c_str(), F_OK) == 0;
}

// Runs fnChild in a child process and returns its wait status. The child ends with _exit,
// so nothing of the test framework runs twice.
inline int RunInChild(const std::function<int()>& fnChild) {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(fnChild());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// While it lives, the calling thread is refused what file permissions refuse, also when
// the tests run as root (it drops the capabilities that override them and gives them back
// at the end). Without root it changes nothing.
class CPermissionsApply {
public:
    CPermissionsApply() {
        if (geteuid() != 0)
            return;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_bDropped = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~CPermissionsApply() {
        if (m_bDropped)
            syscall(SYS_capset, &m_header, m_saved);
    }
    CPermissionsApply(const CPermissionsApply&) = delete;
    CPermissionsApply& operator=(const CPermissionsApply&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_bDropped = false;
};
