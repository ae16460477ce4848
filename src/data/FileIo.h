#pragma once
// Whole reads, writes and appends on file descriptors, and the messages that name a file: the
// few file habits that the data files, the event log and the configuration store share.
// Every function goes on after a signal interrupts it.

#include <cstddef>
#include <string>
#include <string_view>

// Reads up to nLength bytes; how many (fewer only at the end of the file), or -1 on an error.
long long ReadUpTo(int fd, char* pBuffer, std::size_t nLength);
// Appends everything left in the file to bytes; false on a read error.
bool ReadWholeFile(int fd, std::string& bytes);
// Hands all the bytes over; only a short write (a full disk) makes it go on.
bool WriteAll(int fd, std::string_view bytes);
// Appends a record or an entry with one write() on a descriptor opened for appending. A short
// write (a full disk) is cut back to where it began, as long as nothing has been appended
// after it, so that the file holds the whole of it or nothing and the next append never joins
// a torn one. Returns 0, or the errno value of the failure (ENOSPC for a short write).
int AppendWhole(int fd, std::string_view bytes);

// A file that replaces another only when complete: written to a temporary file beside it
// (".<name>.<pid>.<n>.tmp", hidden, so a copy left behind by a crash never counts among the
// file's backups), flushed to the disk, given the old file's owner and mode, and renamed over
// it, so that at every moment the path holds either the old content or the new. Through a
// symbolic link the real file is replaced, not the link. Leftovers of processes that no longer
// run are removed first. Used by one thread at a time.
class CReplacingFile {
public:
    CReplacingFile() = default;
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;
    // An uncommitted temporary file goes; the old file stays as it was.
    ~CReplacingFile();

    // Returns 0 or an errno value; after a failure IsOpen() says whether the temporary file
    // was made at all.
    int Open(const std::string& strPath);
    bool IsOpen() const { return m_fd >= 0; }
    // The file being replaced (the link's target) and whether it existed before.
    const std::string& Target() const { return m_strTarget; }
    bool ReplacesAFile() const { return m_bHadOld; }

    bool Write(std::string_view bytes);
    // Flushes, renames into place and makes the rename durable; 0 or an errno value.
    int Commit();

private:
    std::string m_strTarget;
    std::string m_strTemp;
    int m_fd = -1;
    bool m_bHadOld = false;
};

// Removes what replacements of strPath killed part-way left beside it (see CReplacingFile).
void RemoveReplacingLeftovers(const std::string& strPath);

// The path with its symbolic links resolved; the path as given when it cannot be.
std::string ResolvedPath(const std::string& strPath);
// The folder of a path ("." for a bare name, "/" at the root) and its last component.
std::string FolderOf(const std::string& strPath);
std::string FileNameOf(const std::string& strPath);

// pszFormat with its one "%s" replaced by the path.
std::string FormatWithPath(const char* pszFormat, std::string_view strPath);
