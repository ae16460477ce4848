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

// pszFormat with its one "%s" replaced by the path.
std::string FormatWithPath(const char* pszFormat, std::string_view strPath);
