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
    m_nCapacity = 0;
    m_mark = FileMark();
}

bool CDatTable::Load(const std::string& strPath, IRecordingContext& context,
                     const std::function<void()>& fnShowLog) {
    const char* pszFailure = Read(strPath);
    if (!pszFailure)
        return true;
    context.LogWarning(FormatWithPath(pszFailure, strPath));
    if (fnShowLog)
        fnShowLog();
    return false;
}

bool CDatTable::Reserve(std::size_t nCount) {
    if (nCount <= m_nCapacity)
        return true;
    std::unique_ptr<DatRecord[]> pRecords(new (std::nothrow) DatRecord[nCount]);
    std::unique_ptr<std::uint8_t[]> pVisible(new (std::nothrow) std::uint8_t[nCount]);
    if (!pRecords || !pVisible)
        return false;
    std::copy_n(m_pRecords.get(), m_nCount, pRecords.get());
    std::copy_n(m_pVisible.get(), m_nCount, pVisible.get());
    m_pRecords = std::move(pRecords);
    m_pVisible = std::move(pVisible);
    m_nCapacity = nCount;
    return true;
}

namespace {

long long ModifiedNs(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

} // namespace

const char* CDatTable::Read(const std::string& strPath) {
    Drop();
    const auto fail = [this](const char* pszMessage = DAT_MSG_READ_FAILED) {
        Drop();
        return pszMessage;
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
    // Room for an eighth more is kept for records appended while a graph follows the file:
    // memory never written is never taken, and the first appends need no copy of the table.
    static_assert(sizeof(DatRecord) >= DAT_RECORD_SIZE);
    const std::size_t nCapacity = std::min<std::size_t>(nCount + nCount / 8 + 64, INT_MAX);
    m_pRecords.reset(new (std::nothrow) DatRecord[nCapacity]);
    m_pVisible.reset(new (std::nothrow) std::uint8_t[nCapacity]);
    if (!m_pRecords || !m_pVisible) {
        close(fd);
        return fail(DAT_MSG_TOO_LARGE);
    }
    m_nCapacity = nCapacity;
    auto* const pFileBytes = reinterpret_cast<std::uint8_t*>(m_pRecords.get()) +
                             nCount * (sizeof(DatRecord) - DAT_RECORD_SIZE);
    const long long nRead =
        ReadUpTo(fd, reinterpret_cast<char*>(pFileBytes), nCount * DAT_RECORD_SIZE);
    close(fd);
    if (nRead < 0)
        return fail();
    // A file that shrank since its length was taken gives fewer records.
    m_nCount = static_cast<int>(static_cast<std::size_t>(nRead) / DAT_RECORD_SIZE);
    m_mark = FileMark{static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino),
                      static_cast<long long>(st.st_size),
                      ModifiedNs(st),
                      static_cast<long long>(m_nCount) * static_cast<long long>(DAT_RECORD_SIZE),
                      {}};
    if (m_nCount > 0)
        std::copy_n(pFileBytes + static_cast<std::size_t>(m_nCount - 1) * DAT_RECORD_SIZE,
                    DAT_RECORD_SIZE, m_mark.lastBytes);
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
    return nullptr;
}

int CDatTable::LowerBound(std::int64_t t) const {
    const DatRecord* pFirst = m_pRecords.get();
    return static_cast<int>(std::partition_point(pFirst, pFirst + m_nCount,
                                                 [t](const DatRecord& r) { return r.time < t; }) -
                            pFirst);
}

DatFollowResult CDatTable::Follow(const std::string& strPath) {
    const auto reload = [&] {
        CDatTable fresh;
        if (fresh.Read(strPath) != nullptr)
            return DAT_UNCHANGED; // tried again at the next look
        *this = std::move(fresh);
        return DAT_RELOADED;
    };
    struct stat st {};
    if (stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return DAT_UNCHANGED;
    const bool bSameFile = static_cast<unsigned long long>(st.st_dev) == m_mark.nDevice &&
                           static_cast<unsigned long long>(st.st_ino) == m_mark.nInode;
    if (bSameFile && st.st_size == m_mark.nSize && ModifiedNs(st) == m_mark.nModified)
        return DAT_UNCHANGED;
    if (!bSameFile || st.st_size < m_mark.nRead)
        return reload();

    const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return DAT_UNCHANGED;
    struct stat opened {};
    std::uint8_t last[DAT_RECORD_SIZE];
    const long long nLastAt = m_mark.nRead - static_cast<long long>(DAT_RECORD_SIZE);
    // The file at hand must be the one looked at, still holding the last record read.
    if (fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev ||
        (nLastAt >= 0 && (lseek(fd, nLastAt, SEEK_SET) != nLastAt ||
                          ReadUpTo(fd, reinterpret_cast<char*>(last), DAT_RECORD_SIZE) !=
                              static_cast<long long>(DAT_RECORD_SIZE) ||
                          !std::equal(last, last + DAT_RECORD_SIZE, m_mark.lastBytes)))) {
        close(fd);
        return reload();
    }
    const long long nNewBytes = (static_cast<long long>(opened.st_size) - m_mark.nRead) /
                                static_cast<long long>(DAT_RECORD_SIZE) *
                                static_cast<long long>(DAT_RECORD_SIZE);
    std::string bytes(static_cast<std::size_t>(std::max(0LL, nNewBytes)), '\0');
    const long long nRead = nNewBytes > 0 && lseek(fd, m_mark.nRead, SEEK_SET) == m_mark.nRead
                                ? ReadUpTo(fd, bytes.data(), bytes.size())
                                : 0;
    close(fd);
    const int nNew =
        static_cast<int>(std::max(0LL, nRead) / static_cast<long long>(DAT_RECORD_SIZE));
    if (nNew == 0 && nNewBytes > 0)
        return DAT_UNCHANGED; // read again at the next look
    m_mark.nSize = static_cast<long long>(opened.st_size);
    m_mark.nModified = ModifiedNs(opened);
    if (nNew == 0)
        return DAT_UNCHANGED;
    const std::size_t nOld = static_cast<std::size_t>(m_nCount);
    const std::size_t nWanted = nOld + static_cast<std::size_t>(nNew);
    if (nWanted > INT_MAX)
        return DAT_UNCHANGED;
    // Room for an eighth more at a time, so that a file growing by a few records a second
    // is not copied whole each time.
    if (nWanted > m_nCapacity && !Reserve(std::max(nWanted, m_nCapacity + m_nCapacity / 8)) &&
        !Reserve(nWanted))
        return DAT_UNCHANGED;
    const auto* pBytes = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (int i = 0; i < nNew; ++i)
        m_pRecords[nOld + static_cast<std::size_t>(i)] =
            DecodeDatRecord(pBytes + static_cast<std::size_t>(i) * DAT_RECORD_SIZE);
    m_mark.nRead += static_cast<long long>(nNew) * static_cast<long long>(DAT_RECORD_SIZE);
    std::copy_n(pBytes + static_cast<std::size_t>(nNew - 1) * DAT_RECORD_SIZE, DAT_RECORD_SIZE,
                m_mark.lastBytes);
    m_nCount = static_cast<int>(nWanted);

    DatRecord* const pBegin = m_pRecords.get();
    DatRecord* const pMiddle = pBegin + nOld;
    DatRecord* const pEnd = pBegin + nWanted;
    const bool bInOrder = std::is_sorted(pMiddle, pEnd, EarlierThan) &&
                          (nOld == 0 || !EarlierThan(*pMiddle, *(pMiddle - 1)));
    if (bInOrder) {
        MarkVisible(static_cast<int>(nOld));
        return DAT_APPENDED;
    }
    // The records held come first in the file: a stable merge keeps them first among equals,
    // which is what sorting the whole file would give.
    std::stable_sort(pMiddle, pEnd, EarlierThan);
    std::inplace_merge(pBegin, pMiddle, pEnd, EarlierThan);
    MarkVisible();
    return DAT_APPENDED_MERGED;
}

// Of every run of records with the same time exactly one stays visible: the first whose
// serial number is not 0, or the last of the run when all of them have serial number 0.
// Records before nFrom keep the marks they have, which is what marking them all again would
// give them: each step looks at a record and its successor only.
void CDatTable::MarkVisible(int nFrom) {
    std::fill(m_pVisible.get() + nFrom, m_pVisible.get() + m_nCount, std::uint8_t{1});
    for (int i = std::max(0, nFrom - 1); i + 1 < m_nCount; ++i) {
        if (m_pRecords[i].time != m_pRecords[i + 1].time)
            continue;
        if (m_pRecords[i].serial == 0 && m_pVisible[i])
            m_pVisible[i] = 0;
        else
            m_pVisible[i + 1] = 0;
    }
}
