#include "data/DatTable.h"

#include "data/FileIo.h"
#include "protocol/RecordingContext.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool EarlierThan(const DatRecord& a, const DatRecord& b) {
    return a.time < b.time;
}

} // namespace

void CDatTable::Drop() {
    m_pRecords.reset();
    m_pVisible.reset();
    m_nCount = 0;
}

bool CDatTable::Load(const std::string& strPath, IRecordingContext& context,
                     const std::function<void()>& fnShowLog) {
    Drop();
    const auto fail = [&](const char* pszMessage = DAT_MSG_READ_FAILED) {
        Drop();
        context.LogWarning(FormatWithPath(pszMessage, strPath));
        if (fnShowLog)
            fnShowLog();
        return false;
    };

    // Without waiting: opening a FIFO would otherwise wait for a writer for ever, with the
    // window frozen. Reads of a regular file are not changed by it.
    const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail();
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return fail();
    }
    // Only a regular file has a length to take the records from.
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return fail(DAT_MSG_NOT_A_FILE);
    }
    const auto nWhole = static_cast<unsigned long long>(st.st_size) / DAT_RECORD_SIZE;
    if (nWhole > INT_MAX) {
        close(fd);
        return fail(DAT_MSG_TOO_LARGE);
    }
    const auto nCount = static_cast<std::size_t>(nWhole);
    // The records are a plain array, not zeroed: the file's bytes are read into its tail and
    // spread out from the front, each record decoded before its place is written, so no
    // second copy of the file is ever held.
    static_assert(sizeof(DatRecord) >= DAT_RECORD_SIZE);
    m_pRecords.reset(new (std::nothrow) DatRecord[nCount]);
    m_pVisible.reset(new (std::nothrow) std::uint8_t[nCount]);
    if (!m_pRecords || !m_pVisible) {
        close(fd);
        return fail(DAT_MSG_TOO_LARGE);
    }
    auto* const pFileBytes = reinterpret_cast<std::uint8_t*>(m_pRecords.get()) +
                             nCount * (sizeof(DatRecord) - DAT_RECORD_SIZE);
    const long long nRead =
        ReadUpTo(fd, reinterpret_cast<char*>(pFileBytes), nCount * DAT_RECORD_SIZE);
    close(fd);
    if (nRead < 0)
        return fail();
    // A file that shrank since its length was taken gives fewer records.
    m_nCount = static_cast<int>(static_cast<std::size_t>(nRead) / DAT_RECORD_SIZE);
    for (int i = 0; i < m_nCount; ++i)
        m_pRecords[i] = DecodeDatRecord(pFileBytes + static_cast<std::size_t>(i) * DAT_RECORD_SIZE);

    // Files are mostly appended in time order; those need no sort at all. Others take the
    // standard stable sort, whose merge buffer holds half the records for the time of the
    // sort (an index sort needs less memory but, touching the records at random, is three
    // times slower).
    DatRecord* const pBegin = m_pRecords.get();
    DatRecord* const pEnd = pBegin + m_nCount;
    if (!std::is_sorted(pBegin, pEnd, EarlierThan))
        std::stable_sort(pBegin, pEnd, EarlierThan);
    MarkVisible();
    return true;
}

// Of every run of records with the same time exactly one stays visible: the first whose
// serial number is not 0, or the last of the run when all of them have serial number 0.
void CDatTable::MarkVisible() {
    std::fill_n(m_pVisible.get(), m_nCount, std::uint8_t{1});
    for (int i = 0; i + 1 < m_nCount; ++i) {
        if (m_pRecords[i].time != m_pRecords[i + 1].time)
            continue;
        if (m_pRecords[i].serial == 0 && m_pVisible[i])
            m_pVisible[i] = 0;
        else
            m_pVisible[i + 1] = 0;
    }
}
