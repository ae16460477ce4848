#include "config/IniFile.h"

#include "config/CodePage.h"
#include "data/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsSectionHeader(std::string_view line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A failed copy is of no consequence to the save, so it reports nothing.
void CopyFileReplacing(const std::string& strFrom, const std::string& strTo) {
    const int in = open(strFrom.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    std::string bytes;
    const bool bRead = ReadWholeFile(in, bytes);
    close(in);
    if (!bRead)
        return;
    const int out = open(strTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
        return;
    WriteAll(out, bytes);
    close(out);
}

// Rewrites the file itself, for a folder where no temporary file can be made. Room for a
// longer content is taken first, so a full disk fails before any old byte is overwritten.
// Returns 0 or an errno value.
int RewriteInPlace(const std::string& strTarget, std::string_view bytes) {
    const int fd = open(strTarget.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int nError = 0;
    struct stat st {};
    if (fstat(fd, &st) != 0)
        nError = errno;
    else if (static_cast<std::size_t>(st.st_size) < bytes.size())
        nError = posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
    errno = 0;
    if (nError == 0 && !WriteAll(fd, bytes))
        nError = errno != 0 ? errno : EIO;
    if (nError == 0 && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        nError = errno;
    if (nError == 0 && fsync(fd) != 0)
        nError = errno;
    if (close(fd) != 0 && nError == 0)
        nError = errno;
    return nError;
}

// Replaces the file's content through a complete temporary copy renamed over it, so that at
// every moment the file holds either the old content or the new. Where the folder allows no
// new file, the file is rewritten in place instead. Returns 0 or an errno value.
int ReplaceFileContent(const std::string& strPath, std::string_view bytes) {
    CReplacingFile file;
    if (const int nError = file.Open(strPath)) {
        // A missing file cannot be rewritten; anything else may still be writable itself.
        if (!file.IsOpen() && file.ReplacesAFile())
            return RewriteInPlace(file.Target(), bytes);
        return nError;
    }
    errno = 0;
    if (!file.Write(bytes))
        return errno != 0 ? errno : EIO;
    return file.Commit();
}

constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The bytes of the file for the store's text: code page 1250, unless those bytes would not
// read back as the same text (a character the code page lacks, or bytes that would pass for
// UTF-8); then the text itself, whose UTF-8 reads back unchanged. Reading drops one
// byte-order mark, so a text that begins with that character gets one more in front.
std::string FileBytes(const std::string& text, bool* pbUtf8 = nullptr) {
    bool bLossy = false;
    std::string bytes = Cp1250FromUtf8(text, &bLossy);
    const bool bUtf8 = bLossy || IsUtf8Text(bytes);
    if (pbUtf8)
        *pbUtf8 = bUtf8;
    if (!bUtf8)
        return bytes;
    if (text.starts_with(UTF8_BYTE_ORDER_MARK))
        return std::string(UTF8_BYTE_ORDER_MARK) + text;
    return text;
}

} // namespace

CIniFile::CIniFile(int nGrowBy) : m_nGrowBy(std::max(1, nGrowBy)) {}

CIniFile::~CIniFile() {
    if (m_bSaveOnClose)
        Save(m_bBackupOnSave);
    Clear();
}

bool CIniFile::Open(const std::string& strPath, bool bSaveOnClose, bool bCreate, bool bIgnoreCase,
                    bool bBackup) {
    if (!m_strPath.empty()) {
        Save(false);
        Clear();
    }
    m_bSaveOnClose = bSaveOnClose;
    m_bIgnoreCase = bIgnoreCase;
    m_bBackupOnSave = bBackup;

    const int fd = open(strPath.c_str(), O_RDWR | O_CLOEXEC | (bCreate ? O_CREAT : 0), 0666);
    if (fd < 0) {
        m_nLastError = errno;
        return false;
    }
    m_nLastError = 0;
    RemoveReplacingLeftovers(strPath);
    m_strPath = strPath;
    m_sections.clear();
    m_sections.reserve(static_cast<std::size_t>(m_nGrowBy));
    m_sections.emplace_back();
    m_nLastSection = 0;

    std::string bytes;
    if (!ReadWholeFile(fd, bytes)) {
        // Keep the whole lines read before the error.
        const auto lastEnd = bytes.rfind('\n');
        bytes.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    }
    close(fd);
    m_bReadAsUtf8 = IsUtf8Text(bytes);
    if (m_bReadAsUtf8) {
        std::string_view text = bytes;
        if (text.starts_with(UTF8_BYTE_ORDER_MARK))
            text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
        Parse(text);
    } else {
        Parse(Utf8FromCp1250(bytes));
    }
    return true;
}

void CIniFile::Parse(std::string_view text) {
    std::string strCurrentName;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        if (IsSectionHeader(line)) {
            ++m_nLastSection;
            m_sections.resize(static_cast<std::size_t>(m_nLastSection) + 1);
            strCurrentName = line.substr(1, line.size() - 2);
            continue;
        }
        Section& section = m_sections[static_cast<std::size_t>(m_nLastSection)];
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            section.keys.emplace_back(line);
            section.values.emplace_back();
        } else {
            section.keys.emplace_back(line.substr(0, equals));
            section.values.emplace_back(line.substr(equals + 1));
        }
        section.strName = strCurrentName;
    }
}

bool CIniFile::NamesMatch(std::string_view a, std::string_view b) const {
    if (!m_bIgnoreCase)
        return a == b;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

int CIniFile::FindSection(std::string_view strName) const {
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        if (NamesMatch(m_sections[i].strName, strName))
            return static_cast<int>(i);
    }
    return -1;
}

int CIniFile::FindKey(int nSection, std::string_view strKey) const {
    const auto& keys = m_sections[static_cast<std::size_t>(nSection)].keys;
    for (auto i = static_cast<int>(keys.size()) - 1; i >= 0; --i) {
        if (NamesMatch(keys[static_cast<std::size_t>(i)], strKey))
            return i;
    }
    return -1;
}

std::string CIniFile::GetString(std::string_view strSection, std::string_view strKey,
                                std::string_view strDefault) const {
    const int nSection = FindSection(strSection);
    if (nSection < 0)
        return std::string(strDefault);
    const int nKey = FindKey(nSection, strKey);
    if (nKey < 0)
        return std::string(strDefault);
    std::string_view value =
        m_sections[static_cast<std::size_t>(nSection)].values[static_cast<std::size_t>(nKey)];
    // What follows the last ";" is a trailing comment.
    const auto semicolon = value.rfind(';');
    if (semicolon != std::string_view::npos)
        value = value.substr(0, semicolon);
    return std::string(value);
}

int CIniFile::AddSection(std::string_view strName) {
    ++m_nLastSection;
    m_sections.resize(static_cast<std::size_t>(m_nLastSection) + 1);
    m_sections.back().strName = strName;
    m_bModified = true;
    return m_nLastSection;
}

void CIniFile::SetString(std::string_view strSection, std::string_view strKey,
                         std::string_view strValue) {
    int nSection = FindSection(strSection);
    if (nSection < 0)
        nSection = AddSection(strSection);
    Section& section = m_sections[static_cast<std::size_t>(nSection)];
    const int nKey = FindKey(nSection, strKey);
    if (nKey < 0) {
        section.keys.emplace_back(strKey);
        section.values.emplace_back(strValue);
        m_bModified = true;
        return;
    }
    std::string& value = section.values[static_cast<std::size_t>(nKey)];
    if (value != strValue) {
        value = strValue;
        m_bModified = true;
    }
}

void CIniFile::SetWholeString(std::string_view strSection, std::string_view strKey,
                              std::string_view strValue) {
    if (strValue.find(';') == std::string_view::npos) {
        SetString(strSection, strKey, strValue);
        return;
    }
    SetString(strSection, strKey, std::string(strValue) + ';');
}

std::string CIniFile::Compose() const {
    std::string text;
    for (std::size_t n = 0; n < m_sections.size(); ++n) {
        const Section& section = m_sections[n];
        // A "[]" header with entries is written back as it was, so that its entries do not
        // join the section before it.
        if (!section.strName.empty() || (n > 0 && !section.keys.empty()))
            text += "[" + section.strName + "]\r\n";
        for (std::size_t i = 0; i < section.keys.size(); ++i) {
            text += section.keys[i];
            // A line that began with "=" keeps it: without it the value would be read back
            // as a key, or as a section header ("=[x]"), and change again at the next save.
            if (!section.keys[i].empty() || !section.values[i].empty())
                text += '=';
            text += section.values[i];
            text += "\r\n";
        }
    }
    return text;
}

std::string CIniFile::Save(bool bBackup) {
    if (!m_bModified || m_strPath.empty())
        return {};
    if (bBackup) {
        if (m_strBackupPath.empty())
            m_strBackupPath = ChooseBackupPath();
        CopyFileReplacing(m_strPath, m_strBackupPath);
    }
    m_nLastError = ReplaceFileContent(m_strPath, FileBytes(Compose()));
    if (m_nLastError != 0)
        return {};
    return m_strBackupPath;
}

bool CIniFile::SavesAsUtf8() const {
    bool bUtf8 = false;
    FileBytes(Compose(), &bUtf8);
    return bUtf8;
}

// The backup is the file's path with ".NNN" added, NNN being one more than the largest number
// that ends the name of a file beginning with the same base name (the name without its
// extension).
std::string CIniFile::ChooseBackupPath() const {
    const std::string strFolder = FolderOf(m_strPath);
    const std::string strName = FileNameOf(m_strPath);
    const auto dot = strName.rfind('.');
    const std::string strBase = dot == std::string::npos ? strName : strName.substr(0, dot);

    int nLargest = 0;
    if (DIR* pDir = opendir(strFolder.c_str())) {
        while (const dirent* pEntry = readdir(pDir)) {
            const std::string_view name = pEntry->d_name;
            if (name == "." || name == ".." || !name.starts_with(strBase))
                continue;
            // The decimal number that starts the last three characters, 0 without a digit.
            int nNumber = 0;
            for (char c : name.substr(name.size() < 3 ? 0 : name.size() - 3)) {
                if (c < '0' || c > '9')
                    break;
                nNumber = nNumber * 10 + (c - '0');
            }
            nLargest = std::max(nLargest, nNumber);
        }
        closedir(pDir);
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%.3d", nLargest + 1);
    return m_strPath + suffix;
}

void CIniFile::Clear() {
    m_sections.clear();
    m_nLastSection = 0;
    m_strPath.clear();
    m_bModified = false;
    m_bReadAsUtf8 = false;
}
