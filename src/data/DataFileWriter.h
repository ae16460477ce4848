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
// Threads: Connect before any append. WriteDat and WriteTxt may be called from several
// threads (the acquisition thread and a memory download of the same concentrator); one lock
// per writer serialises them.

#include "link/LinkStatus.h"
#include "protocol/Readings.h"
#include "protocol/RecordWriter.h"
#include "protocol/RecordingContext.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

// The warnings the writers and the loader put into the event log ("%s" is the file's path).
inline constexpr const char* DAT_MSG_OPEN_FAILED = "Błąd otwarcia pliku do zapisu: %s";
inline constexpr const char* DAT_MSG_DATE_FAILED = "Błąd konwersji daty przy zapisie do pliku: %s";
// The plain entry for a file that had failed and has been appended to again.
inline constexpr const char* DAT_MSG_WRITE_RESUMED = "Wznowiono zapis do pliku: %s";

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

    // Appends one 15-byte record to each of the sixteen .dat files, inputs 1 to 16 in order,
    // present or not. LS_OK when every file was written; else {LS_SYSTEM, errno} of the last
    // failure. A date that cannot be converted ends the call at the input where it shows.
    LinkStatus WriteDat(const LogRecord& record, bool bPcSide) override;
    // The same for the inputs in inputs only; on return inputs holds those whose file did not
    // get the record, so that a caller can retry just them.
    LinkStatus WriteDat(const LogRecord& record, bool bPcSide, InputSet& inputs) override;
    // Appends one line to each of the sixteen .txt files; the header goes first into a file
    // that did not exist. Results as WriteDat.
    LinkStatus WriteTxt(const LogRecord& record, bool bPcSide) override;

private:
    int OpenDat(const std::string& strPath) const;
    int OpenTxt(const std::string& strPath, bool& bNew) const;
    // 0, or the errno value of an open that must fail for this input's name.
    int RefusedName(const std::string& strFolder, int nInput) const;
    // A failed append: warns when the file was not failing already.
    LinkStatus Fail(const std::string& strPath, int nError);
    // A working append: notes it when the file was failing.
    void Succeeded(const std::string& strPath);

    std::mutex m_mutex; // serialises the appends; guards the fields below
    IRecordingContext* m_pContext = nullptr;
    std::string m_strName;
    std::string m_strInputNames[INPUT_COUNT];
    // The files whose last append failed. Few: at most the concentrator's 48 files for each
    // data folder of the run.
    std::set<std::string> m_failingFiles;
};
