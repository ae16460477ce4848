#pragma once
// A .dat file loaded for a graph or a report: its whole records in time order, and one
// visibility flag per record so that an instant recorded more than once (repeated downloads
// of the same memory) is shown once.
//
// Threads: the thread that owns the document (the user-interface thread).

#include "data/DatRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IRecordingContext;

// The warning when a data file cannot be read ("%s" is the file's path).
inline constexpr const char* DAT_MSG_READ_FAILED = "Błąd otwarcia pliku: %s (odczyt)";
// The warning when the name belongs to something other than a file (a folder, a FIFO, a
// device), which is not read at all.
inline constexpr const char* DAT_MSG_NOT_A_FILE = "Błąd otwarcia pliku: %s (to nie jest plik)";
// The warning when the file's records do not fit into memory.
inline constexpr const char* DAT_MSG_TOO_LARGE = "Plik za duży, brak pamięci na jego odczyt: %s";

class CDatTable {
public:
    // Replaces the contents with the file's whole records (a trailing partial record is
    // ignored), sorted by time with records of equal time in file order. True also when the
    // file holds no whole record. A file that cannot be read, a name that is not a regular
    // file (refused without waiting on it) and a file too large for memory are reported as a
    // warning in the event log, then fnShowLog (the caller's way of showing the log at once)
    // is called and false returned.
    bool Load(const std::string& strPath, IRecordingContext& context,
              const std::function<void()>& fnShowLog);

    int GetCount() const { return m_nCount; }
    const DatRecord& GetRecord(int i) const { return m_pRecords[i]; }
    // False for a record hidden as a repeat of the instant of a record beside it.
    bool IsVisible(int i) const { return m_pVisible[i] != 0; }

private:
    void Drop();
    void MarkVisible();

    std::unique_ptr<DatRecord[]> m_pRecords;
    std::unique_ptr<std::uint8_t[]> m_pVisible;
    int m_nCount = 0;
};
