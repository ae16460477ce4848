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

// What a look at a loaded file found (CDatTable::Follow).
enum DatFollowResult : int {
    DAT_UNCHANGED,       // nothing new, or the file cannot be read now (the records stay)
    DAT_APPENDED,        // whole records were appended after the ones held, no earlier than them
    DAT_APPENDED_MERGED, // appended, some earlier than records held: merged into time order
    DAT_RELOADED,        // the file was replaced or shortened: loaded whole again
};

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

    // Takes in what happened to the loaded file since: records appended to it are added
    // (merged into time order when earlier than those held), and a file replaced or shortened
    // (or rewritten where the records held lay) is loaded whole again. Keeps the records as
    // they are and reports nothing while the file cannot be read. The table stays where it
    // is; its records may move. The result equals loading the file again.
    DatFollowResult Follow(const std::string& strPath);

    int GetCount() const { return m_nCount; }
    const DatRecord& GetRecord(int i) const { return m_pRecords[i]; }
    // The first record at or after t (GetCount() when none), by halving the time order.
    int LowerBound(std::int64_t t) const;
    // False for a record hidden as a repeat of the instant of a record beside it.
    bool IsVisible(int i) const { return m_pVisible[i] != 0; }

private:
    void Drop();
    // Marks the records from nFirst on; those before keep their marks.
    void MarkVisible(int nFirst = 0);
    // Reads the file as Load does, reporting nothing: null, or the warning's format.
    const char* Read(const std::string& strPath);
    // Makes room for nCount records, keeping those held.
    bool Reserve(std::size_t nCount);

    std::unique_ptr<DatRecord[]> m_pRecords;
    std::unique_ptr<std::uint8_t[]> m_pVisible;
    int m_nCount = 0;
    std::size_t m_nCapacity = 0;
    // The file as last read: which one it was, how far it was read (whole records), when it
    // was changed, and the bytes of the last whole record, which a file rewritten in place
    // would not keep.
    struct FileMark {
        unsigned long long nDevice = 0;
        unsigned long long nInode = 0;
        long long nSize = 0;
        long long nModified = 0; // nanoseconds
        long long nRead = 0;
        std::uint8_t lastBytes[DAT_RECORD_SIZE] = {};
        bool operator==(const FileMark&) const = default;
    } m_mark;
};
