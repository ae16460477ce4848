#pragma once
// Appends the records of one concentrator to its data files: for each of its sixteen inputs
// a .dat file (records of the logging memory, and PC-side records in a file of its own) and
// a .txt file (PC-side records, for use outside the program). The files lie in the data
// folder and are named "<folder>/<concentrator> - <input>[ (PC)].dat" (or ".txt").
//
// Every append is a whole open-append-close, one write() per record or line. A file that
// cannot be written to is reported as a warning in the event log (which also raises the
// unread-log flag) when it starts failing, and with a plain entry when an append to it works
// again; the attempts in between say nothing. The other inputs go on either way.
//
// A .dat file never gets a second record of an instant it holds: every start reads the
// whole logging memory again, and a manual memory read meets what the background download
// wrote. The writer learns the instants of a file's last DAT_KNOWN_RECORDS records when it
// first opens it (and again whenever the file's identity or length is not what it left), and
// skips a record whose instant is among them. That window is enough: a record the memory
// still holds was written at most 2 x 908 records ago (what the memory held then, and what
// was logged since without overwriting it), so an older instant that is not in the window is
// a record the file lacks (a concentrator clock set back) and is appended.
//
// Records whose date a .dat file cannot hold (before 1970, after 2038) are refused with one
// warning when that starts for this concentrator (memory records and PC-side records apart,
// and again when the cause changes), and one plain entry when a record fits again.
//
// Threads: Connect before any append. WriteDat and WriteTxt may be called from several
// threads (the acquisition thread and a memory download of the same concentrator); one lock
// per writer serialises them and guards everything the writer knows of its files.

#include "link/LinkStatus.h"
#include "protocol/CommandCodes.h"
#include "protocol/Readings.h"
#include "protocol/RecordWriter.h"
#include "protocol/RecordingContext.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>

// The warnings the writers and the loader put into the event log ("%s" is the file's path).
inline constexpr const char* DAT_MSG_OPEN_FAILED = "Błąd otwarcia pliku do zapisu: %s";
inline constexpr const char* DAT_MSG_DATE_FAILED = "Błąd konwersji daty przy zapisie do pliku: %s";
// The plain entry for a file that had failed and has been appended to again.
inline constexpr const char* DAT_MSG_WRITE_RESUMED = "Wznowiono zapis do pliku: %s";
// The plain entry when records fit a .dat file again after dates it could not hold.
inline constexpr const char* DAT_MSG_DATE_RESUMED =
    "Data rekordu znów poprawna, wznowiono zapis do pliku: %s";

// How many of a .dat file's last records the writer knows the instants of.
inline constexpr int DAT_KNOWN_RECORDS = 2 * LOG_MEMORY_RECORDS;

// The first line of a new .txt file.
inline constexpr std::string_view TXT_HEADER =
    "Data i czas\tNr seryjny\tTyp\tT1\tT2\tRH1\tRH2\tP1\tP2\r\n";

// A concentrator or input name may become part of a file name: it holds no "/" (which would
// put the file outside the data folder) and no NUL.
bool IsSafeFileNamePart(std::string_view strName);

// The name input nInput (0 to 15) has in file names: its own, or when that is empty its
// default name "We01" to "We16", so that inputs without a name do not share one file.
std::string DataFileInputName(std::string_view strName, int nInput);

// "<folder>/<concentrator> - <input>[ (PC)]<extension>".
std::string DataFileName(std::string_view strFolder, std::string_view strConcentrator,
                         std::string_view strInput, bool bPcSide, std::string_view strExtension);

// The record's local date and time as seconds since 1970 UTC (LocalSeconds); false when the
// conversion fails or the value does not fit the file's time field.
bool DatTimeOf(const LogRecord& record, std::int32_t& time);

// One line of the .txt file for input nInput (0 to 15), CR LF included.
std::string FormatTxtLine(const LogRecord& record, int nInput);

class CDataFileWriter : public IRecordWriter {
public:
    CDataFileWriter() = default;
    CDataFileWriter(const CDataFileWriter&) = delete;
    CDataFileWriter& operator=(const CDataFileWriter&) = delete;

    // Takes copies of the concentrator's name and its input names (an empty input name as
    // the input's default name).
    void Connect(IRecordingContext& context, std::string_view strName,
                 const std::string (&inputNames)[INPUT_COUNT]) override;

    using IRecordWriter::WriteDat;
    using IRecordWriter::WriteTxt;

    // Appends one 15-byte record to the .dat file of each input in inputs, in input order,
    // present or not, unless the file holds a record of that instant. The status is LS_OK,
    // or {LS_SYSTEM, errno} of the last failure. A date that a .dat file cannot hold ends the
    // call before any file is touched.
    DatWriteResult WriteDat(const LogRecord& record, bool bPcSide, InputSet inputs) override;
    // Appends one line to the .txt file of each input in inputs; the header goes first into
    // a file that did not exist. LS_OK, or {LS_SYSTEM, errno} of the last failure.
    LinkStatus WriteTxt(const LogRecord& record, bool bPcSide, InputSet inputs) override;

private:
    // What the writer knows of one .dat file: the instants of its last records in file
    // order, and the file's identity and length as the writer left it (length -1: unknown).
    struct DatFileTail {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        std::deque<std::int32_t> instants;
    };
    enum DatAppend { DAT_APPENDED, DAT_HELD, DAT_FAILED };

    // Appends the record's bytes unless the file holds its instant; nError gets the errno
    // value of a failure.
    DatAppend AppendDat(const std::string& strPath, std::int32_t time, std::string_view bytes,
                        int& nError);
    int OpenTxt(const std::string& strPath, bool& bNew) const;
    // 0, or the errno value of an open that must fail for this input's name.
    int RefusedName(const std::string& strFolder, int nInput) const;
    // A failed append: warns when the file was not failing already.
    LinkStatus Fail(const std::string& strPath, int nError);
    // A working append: notes it when the file was failing.
    void Succeeded(const std::string& strPath);
    // A record of this side whose date a .dat file cannot hold (nProblem, nonzero), or one
    // that was appended (nProblem 0): warns when the trouble starts or changes, notes when it
    // ends.
    void DateOutcome(const std::string& strPath, bool bPcSide, int nProblem);

    std::mutex m_mutex; // serialises the appends; guards the fields below
    IRecordingContext* m_pContext = nullptr;
    std::string m_strName;
    std::string m_strInputNames[INPUT_COUNT];
    // The files whose last append failed. Few: at most the concentrator's 48 files for each
    // data folder of the run.
    std::set<std::string> m_failingFiles;
    // The .dat files met so far (at most 32 for each data folder of the run), each with up to
    // DAT_KNOWN_RECORDS instants.
    std::map<std::string, DatFileTail> m_datTails;
    // Why records of the memory [0] and PC-side records [1] last could not be held: 0 when
    // they could.
    int m_nDateProblem[2] = {};
};
