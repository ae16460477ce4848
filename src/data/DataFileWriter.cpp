#include "data/DataFileWriter.h"

#include "data/DatRecord.h"
#include "data/FileIo.h"
#include "protocol/ValueText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The owner must be able to read and write a data file, so that a file made read-only by a
// user does not stop the next append. After a failed open the file is reached by its path.
bool LacksOwnerReadWrite(const struct stat& st) {
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR);
}

void MakeOwnerWritable(const std::string& strPath) {
    struct stat st {};
    if (stat(strPath.c_str(), &st) == 0 && LacksOwnerReadWrite(st))
        chmod(strPath.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
}

// Data files are opened without waiting: a FIFO or a device that has taken a file's name
// would otherwise hold the thread in open() or write() for as long as nobody reads it. Only a
// regular file is appended to.
constexpr int DAT_OPEN_FLAGS = O_APPEND | O_CLOEXEC | O_NONBLOCK;

// One write() for the whole record or line, a short one taken back (FileIo), to a regular
// file whose status the caller has just read; the file is left writable for the owner.
// Returns an errno value.
int AppendToRegular(int fd, const struct stat& st, std::string_view bytes) {
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    if (LacksOwnerReadWrite(st))
        fchmod(fd, (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
    return AppendWhole(fd, bytes);
}

// The same, reading the file's status first.
int AppendRecord(int fd, std::string_view bytes) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return errno;
    return AppendToRegular(fd, st, bytes);
}

// Why a record's date cannot be held in a .dat file's time field: 0 when it can.
enum { DATE_FITS, DATE_TOO_EARLY, DATE_TOO_LATE };

int DatDateProblem(const LogRecord& record, std::int32_t& time, int& nError) {
    if (DatTimeOf(record, time))
        return DATE_FITS;
    nError = errno;
    // 2038 and later is the clock that ran ahead; anything else (1969 and before, or a date
    // the conversion rejects) lies before the file's start.
    return record.year >= 2038 ? DATE_TOO_LATE : DATE_TOO_EARLY;
}

// The .txt files write their values with a decimal comma.
constexpr char TXT_DECIMAL_POINT = ',';

const char* TxtModeLabel(std::int32_t mode) {
    const char* pszName = ModeName(mode);
    return pszName ? pszName : "----";
}

constexpr std::string_view NO_VALUE = "----";

} // namespace

bool IsSafeFileNamePart(std::string_view strName) {
    return strName.find('/') == std::string_view::npos &&
           strName.find('\0') == std::string_view::npos;
}

std::string DataFileInputName(std::string_view strName, int nInput) {
    return strName.empty() ? DefaultInputName(nInput) : std::string(strName);
}

std::string DataFileName(std::string_view strFolder, std::string_view strConcentrator,
                         std::string_view strInput, bool bPcSide, std::string_view strExtension) {
    std::string strPath(strFolder);
    strPath += '/';
    strPath += strConcentrator;
    strPath += " - ";
    strPath += strInput;
    if (bPcSide)
        strPath += " (PC)";
    strPath += strExtension;
    return strPath;
}

bool DatTimeOf(const LogRecord& record, std::int32_t& time) {
    errno = 0;
    const std::time_t value = LocalSeconds(
        {record.year, record.month, record.day, record.hour, record.minute, record.second});
    // A negative value, or one past 2038 that the file's 32 bits cannot hold, is refused
    // like a failed conversion rather than written wrapped.
    if (value < 0 || value > INT32_MAX) {
        if (errno == 0)
            errno = EOVERFLOW;
        return false;
    }
    time = static_cast<std::int32_t>(value);
    return true;
}

std::string FormatTxtLine(const LogRecord& record, int nInput) {
    char date[96];
    std::snprintf(date, sizeof date, "%04u.%02u.%02u %02u:%02u:%02u",
                  static_cast<unsigned>(record.year), static_cast<unsigned>(record.month),
                  static_cast<unsigned>(record.day), static_cast<unsigned>(record.hour),
                  static_cast<unsigned>(record.minute), static_cast<unsigned>(record.second));
    std::string line = date;
    const LogEntry& e = record.entries[nInput];
    const auto column = [&line](std::string_view text) {
        line += '\t';
        line += text;
    };
    if (!e.present) {
        for (int i = 0; i < 8; ++i)
            column(NO_VALUE);
        line += "\r\n";
        return line;
    }
    const bool bPc = e.mode == MODE_PC;
    column(std::to_string(static_cast<std::uint32_t>(e.serial)));
    column(TxtModeLabel(e.mode));
    if (e.kind == KIND_HUMIDITY) {
        column(TenthsText(e.t1, TXT_DECIMAL_POINT));
        column(bPc ? NO_VALUE : TenthsText(e.t2, TXT_DECIMAL_POINT));
        column(TenthsText(e.rh1, TXT_DECIMAL_POINT));
        column(bPc ? NO_VALUE : TenthsText(e.rh2, TXT_DECIMAL_POINT));
        column(NO_VALUE);
        column(NO_VALUE);
    } else {
        // Every other kind is written as a pressure input, as its .dat record is.
        for (int i = 0; i < 4; ++i)
            column(NO_VALUE);
        column(e.pValid ? PressureText(e.p1, e.formatA, e.formatB, TXT_DECIMAL_POINT)
                        : std::string(NO_VALUE));
        column(e.pValid && !bPc ? PressureText(e.p2, e.formatA, e.formatB, TXT_DECIMAL_POINT)
                                : std::string(NO_VALUE));
    }
    line += "\r\n";
    return line;
}

void CDataFileWriter::Connect(IRecordingContext& context, std::string_view strName,
                              const std::string (&inputNames)[INPUT_COUNT]) {
    std::lock_guard lock(m_mutex);
    m_pContext = &context;
    m_strName = strName;
    for (int i = 0; i < INPUT_COUNT; ++i)
        m_strInputNames[i] = DataFileInputName(inputNames[i], i);
}

// Creates the file exclusively, so that bNew says without a race whether it is new; an
// existing file is opened as it is (and created anew if it vanished in between).
int CDataFileWriter::OpenTxt(const std::string& strPath, bool& bNew) const {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | DAT_OPEN_FLAGS, 0666);
        if (fd >= 0 || errno != EEXIST) {
            bNew = true;
            return fd;
        }
        fd = open(strPath.c_str(), O_WRONLY | DAT_OPEN_FLAGS);
        if (fd >= 0 || errno != ENOENT) {
            bNew = false;
            return fd;
        }
    }
    return -1;
}

int CDataFileWriter::RefusedName(const std::string& strFolder, int nInput) const {
    // A name that would lead out of the data folder, or no data folder at all, is an open
    // that fails.
    if (strFolder.empty())
        return ENOENT;
    if (!IsSafeFileNamePart(m_strName) || !IsSafeFileNamePart(m_strInputNames[nInput]))
        return EINVAL;
    return 0;
}

// A file that stays unwritable is retried on every record (and memory records on every pass
// over their slot): one warning per episode keeps the log from growing with each attempt.
LinkStatus CDataFileWriter::Fail(const std::string& strPath, int nError) {
    if (m_failingFiles.insert(strPath).second)
        m_pContext->LogWarning(FormatWithPath(DAT_MSG_OPEN_FAILED, strPath));
    return {LS_SYSTEM, nError};
}

void CDataFileWriter::Succeeded(const std::string& strPath) {
    if (!m_failingFiles.empty() && m_failingFiles.erase(strPath) != 0)
        m_pContext->LogNote(FormatWithPath(DAT_MSG_WRITE_RESUMED, strPath));
}

void CDataFileWriter::DateOutcome(const std::string& strPath, bool bPcSide, int nProblem) {
    int& nKnown = m_nDateProblem[bPcSide ? 1 : 0];
    if (nProblem == nKnown)
        return;
    if (nProblem != DATE_FITS)
        m_pContext->LogWarning(FormatWithPath(DAT_MSG_DATE_FAILED, strPath));
    else
        m_pContext->LogNote(FormatWithPath(DAT_MSG_DATE_RESUMED, strPath));
    nKnown = nProblem;
}

DatWriteResult CDataFileWriter::WriteDat(const LogRecord& record, bool bPcSide, InputSet inputs) {
    std::lock_guard lock(m_mutex);
    DatWriteResult result;
    if (!m_pContext) {
        result.status = {LS_INTERNAL, 0};
        result.failed = inputs;
        return result;
    }
    const std::string strFolder = m_pContext->GetDataPath();
    std::int32_t time = 0;
    int nDateError = 0;
    const int nDateProblem = DatDateProblem(record, time, nDateError);
    std::string strFirstWritten;
    for (int i = 0; i < INPUT_COUNT; ++i) {
        const InputSet input = static_cast<InputSet>(1u << i);
        if (!(inputs & input))
            continue;
        const std::string strPath =
            DataFileName(strFolder, m_strName, m_strInputNames[i], bPcSide, ".dat");
        if (nDateProblem != DATE_FITS) {
            // Named after the first file the record was for; no file is touched.
            DateOutcome(strPath, bPcSide, nDateProblem);
            result.status = {LS_SYSTEM, nDateError};
            result.bDateRefused = true;
            return result;
        }
        if (const int nRefused = RefusedName(strFolder, i)) {
            result.status = Fail(strPath, nRefused);
            result.failed |= input;
            continue;
        }
        std::uint8_t bytes[DAT_RECORD_SIZE];
        EncodeDatRecord(MakeDatRecord(time, record.entries[i]), bytes);
        int nError = 0;
        switch (AppendDat(strPath, time,
                          std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes),
                          nError)) {
        case DAT_APPENDED:
            result.written |= input;
            if (strFirstWritten.empty())
                strFirstWritten = strPath;
            Succeeded(strPath);
            break;
        case DAT_HELD:
            result.held |= input;
            break;
        case DAT_FAILED:
            result.status = Fail(strPath, nError);
            result.failed |= input;
            break;
        }
    }
    if (result.written)
        DateOutcome(strFirstWritten, bPcSide, DATE_FITS);
    return result;
}

CDataFileWriter::DatAppend CDataFileWriter::AppendDat(const std::string& strPath, std::int32_t time,
                                                      std::string_view bytes, int& nError) {
    // Read and write: the instants the file holds are learnt through the same descriptor.
    const int fd = open(strPath.c_str(), O_RDWR | O_CREAT | DAT_OPEN_FLAGS, 0666);
    if (fd < 0) {
        nError = errno;
        MakeOwnerWritable(strPath);
        return DAT_FAILED;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        nError = st.st_mode == 0 ? errno : EINVAL;
        close(fd);
        return DAT_FAILED;
    }
    DatFileTail& tail = m_datTails[strPath];
    if (tail.size != st.st_size || tail.dev != st.st_dev || tail.ino != st.st_ino) {
        // Met for the first time, or changed since: another program appended to it, a user
        // removed, replaced or cut it.
        tail.instants.clear();
        tail.dev = st.st_dev;
        tail.ino = st.st_ino;
        tail.size = st.st_size;
        const off_t nWhole = st.st_size / static_cast<off_t>(DAT_RECORD_SIZE);
        const off_t nFirst = nWhole > DAT_KNOWN_RECORDS ? nWhole - DAT_KNOWN_RECORDS : 0;
        std::string known(static_cast<std::size_t>(nWhole - nFirst) * DAT_RECORD_SIZE, '\0');
        if (lseek(fd, nFirst * static_cast<off_t>(DAT_RECORD_SIZE), SEEK_SET) < 0 ||
            ReadUpTo(fd, known.data(), known.size()) != static_cast<long long>(known.size())) {
            // Nothing is known of a file that cannot be read: the record goes in, and the
            // file is read again next time.
            tail.size = -1;
        } else {
            for (std::size_t pos = 0; pos < known.size(); pos += DAT_RECORD_SIZE)
                tail.instants.push_back(
                    DecodeDatRecord(reinterpret_cast<const std::uint8_t*>(known.data() + pos))
                        .time);
        }
    }
    if (std::find(tail.instants.begin(), tail.instants.end(), time) != tail.instants.end()) {
        close(fd);
        return DAT_HELD;
    }
    nError = AppendToRegular(fd, st, bytes);
    close(fd);
    if (nError != 0) {
        tail.size = -1;
        return DAT_FAILED;
    }
    tail.instants.push_back(time);
    if (tail.instants.size() > static_cast<std::size_t>(DAT_KNOWN_RECORDS))
        tail.instants.pop_front();
    if (tail.size >= 0)
        tail.size = st.st_size + static_cast<off_t>(bytes.size());
    return DAT_APPENDED;
}

LinkStatus CDataFileWriter::WriteTxt(const LogRecord& record, bool bPcSide, InputSet inputs) {
    std::lock_guard lock(m_mutex);
    if (!m_pContext)
        return {LS_INTERNAL, 0};
    const std::string strFolder = m_pContext->GetDataPath();
    LinkStatus status;
    for (int i = 0; i < INPUT_COUNT; ++i) {
        if (!(inputs & (1u << i)))
            continue;
        const std::string strPath =
            DataFileName(strFolder, m_strName, m_strInputNames[i], bPcSide, ".txt");
        if (const int nRefused = RefusedName(strFolder, i)) {
            status = Fail(strPath, nRefused);
            continue;
        }
        // Creating the file exclusively tells, without a race, whether it is new.
        bool bNew = false;
        const int fd = OpenTxt(strPath, bNew);
        if (fd < 0) {
            const int nError = errno;
            MakeOwnerWritable(strPath);
            status = Fail(strPath, nError);
            continue;
        }
        std::string text;
        if (bNew)
            text = TXT_HEADER;
        text += FormatTxtLine(record, i);
        const int nError = AppendRecord(fd, text);
        close(fd);
        if (nError != 0) {
            // A file this append created goes again: left empty, it would count as existing
            // and never get its header.
            struct stat st {};
            if (bNew && stat(strPath.c_str(), &st) == 0 && st.st_size == 0)
                unlink(strPath.c_str());
            status = Fail(strPath, nError);
            continue;
        }
        Succeeded(strPath);
    }
    return status;
}
