#pragma once
// The configuration store: a text file of [sections] and key=value lines, loaded whole into
// memory, queried and changed there, and written back in one pass only when something
// changed. Every line of the file is kept, comments and blank lines included, so a run that
// changes nothing leaves the file byte for byte as it was, and a file read and saved once
// comes back from every further load and save with the same bytes.
//
// The file holds code page 1250 bytes with CR LF line ends (a lone LF also ends a line when
// reading); texts at this interface are UTF-8. A file that is valid UTF-8 and holds more
// than ASCII (as a Linux editor writes it by hand) is read as UTF-8, a byte-order mark at its
// start dropped, and written back in code page 1250. Whatever Save writes reads back as the
// same text: where code page 1250 cannot hold it, or its bytes would pass for UTF-8, the
// file is written in UTF-8 instead of turning characters into "?".
//
// Threads: one thread only (the user-interface thread in the program). No locking.

#include <string>
#include <string_view>
#include <vector>

class CIniFile {
public:
    // The growth step is how many sections the tables reserve at a time; it changes nothing
    // that can be seen.
    explicit CIniFile(int nGrowBy = 4);
    virtual ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Loads the file at strPath (a full path; the caller decides the folder). A store that is
    // already open is saved (without backup) and cleared first. The file must be readable and
    // writable; with bCreate a missing file is created empty at once. A read error part-way
    // keeps the lines read so far. Returns false, leaving the store empty and closed, when the
    // file cannot be opened. Opening and saving remove the temporary files that killed saves
    // of ended processes left beside the file.
    bool Open(const std::string& strPath, bool bSaveOnClose, bool bCreate, bool bIgnoreCase,
              bool bBackup);

    // The value of the last entry of key in the first section of that name, with everything
    // from its last ";" to its end dropped; strDefault, untouched, when there is none.
    std::string GetString(std::string_view strSection, std::string_view strKey,
                          std::string_view strDefault) const;

    // Replaces the value of the last entry of key, or appends the entry (and the section) at
    // the end. Marks the store modified when the file's content changes.
    void SetString(std::string_view strSection, std::string_view strKey, std::string_view strValue);
    // The same for a value that GetString must read back whole: one that holds ";" gets one
    // ";" more at its end, which the reading drops, so the file keeps its format.
    void SetWholeString(std::string_view strSection, std::string_view strKey,
                        std::string_view strValue);

    // Writes the file when the store is modified; with bBackup copies the file as it is on
    // disk to a numbered backup first. The new content goes to a temporary file in the same
    // folder that replaces the old one only when complete, so a crash or a full disk never
    // leaves a truncated file. Where the folder takes no new file (read-only, shared) but the
    // file itself is writable, the file is rewritten in place and synced instead. Returns the
    // backup path (empty while none has been chosen), or an empty text when nothing was
    // written; GetLastError tells a failed write from nothing to write.
    std::string Save(bool bBackup);

    // The errno value of the last Open or of the last Save that tried to write, 0 when that
    // succeeded. Kept until the next such call, so a program can show it later.
    int GetLastError() const { return m_nLastError; }

    // Drops every section and entry and forgets the file; the backup path stays chosen.
    void Clear();

    const std::string& GetPath() const { return m_strPath; }
    bool IsModified() const { return m_bModified; }
    // The open file was read as UTF-8 rather than as code page 1250.
    bool WasReadAsUtf8() const { return m_bReadAsUtf8; }
    // What Save would write now is UTF-8, because code page 1250 cannot hold the store's text.
    bool SavesAsUtf8() const;

private:
    struct Section {
        // Empty until the section has an entry: a header followed by another header (or the
        // end of the file) names nothing, is never found and vanishes at the next save.
        std::string strName;
        std::vector<std::string> keys;
        std::vector<std::string> values;
    };

    int FindSection(std::string_view strName) const;
    int FindKey(int nSection, std::string_view strKey) const;
    bool NamesMatch(std::string_view a, std::string_view b) const;
    int AddSection(std::string_view strName);
    void Parse(std::string_view text);
    std::string Compose() const;
    std::string ChooseBackupPath() const;

    std::string m_strPath;
    std::string m_strBackupPath;
    std::vector<Section> m_sections; // index is the section number
    int m_nLastSection = 0;
    int m_nGrowBy;
    bool m_bSaveOnClose = false;
    bool m_bIgnoreCase = false;
    bool m_bBackupOnSave = false;
    bool m_bModified = false;
    bool m_bReadAsUtf8 = false;
    int m_nLastError = 0;
};
