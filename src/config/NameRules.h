#pragma once
// What the configuration dialogs refuse in a name before it is stored. A concentrator name
// and an input name end up in orvexcfg.ini (code page 1250 bytes, one line per key, a value
// cut at its last ";" when read back) and in the names of the data files, so a name that one
// of these would change or break is refused rather than stored. The serial device behind a
// port goes to the same file and is opened by its path.
//
// Texts are UTF-8. No thread rules: pure functions.

#include "config/Config.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum NameFault {
    NAME_OK,
    NAME_FILE_CHARS, // "/" or a control character: no part of a file name can hold it
    NAME_SEMICOLON,  // ";": reading orvexcfg.ini back would cut the name there
    NAME_CODE_PAGE,  // a character that code page 1250 cannot hold (or text that is not UTF-8)
    NAME_TOO_LONG,   // more characters than allowed
};

// The concentrator record keeps at most this many characters of the name.
inline constexpr std::size_t NAME_MAX_CONCENTRATOR = 79;

// The first fault of the name, in the order of the enumeration; nMaxChars 0 sets no limit.
// An empty name is NAME_OK here: the dialogs have their own message for it.
NameFault CheckName(std::string_view strName, std::size_t nMaxChars = 0);

// The characters of a UTF-8 text (its bytes other than continuation bytes).
std::size_t CharCount(std::string_view strText);

// The data files of input strInput of concentrator strConcentrator get names that the file
// system accepts: the longest of them, "<concentrator> - <input> (PC).dat", is not longer
// than NAME_MAX bytes.
bool FitsDataFileName(std::string_view strConcentrator, std::string_view strInput);

enum DeviceFault {
    DEVICE_OK,
    DEVICE_NOT_ABSOLUTE, // neither empty (the port's default) nor a path from "/"
    DEVICE_CHARS,        // a control character, ";" or a character outside code page 1250
};

DeviceFault CheckDevicePath(std::string_view strDevice);

// The names a run gives the data files of the declared ports. Two declared ports of one name
// (or both without one), or two inputs whose data files would share a name, would write into
// the same files, and the loader keeps one record per instant, so one probe's data would
// vanish. The first (in port order, then input order) keeps its name; each later one gets its
// port or its input number added: "K1 (COM2)" (an empty name becomes "COM2"), "T (wejście 5)",
// and, should that name be taken as well, a count after it: "K1 (COM2, 2)". No name is changed
// into one that another port or input holds as configured, so a configured name keeps its
// files. A concentrator name is compared as the concentrator keeps it (NAME_MAX_CONCENTRATOR
// characters), and a changed one still fits them.
struct NameChange {
    int nPort;          // 1 to 8
    int nInput;         // 0 to 15, or -1 for the concentrator's own name
    std::string strOld; // as configured (an empty input name as the file names use it)
    std::string strNew;
};
// Changes the names of the declared ports in ports (undeclared ones are left alone) and
// returns what it changed, in port order, each port's own name before its inputs.
std::vector<NameChange> DistinguishDataFileNames(PortConfig (&ports)[CFG_PORT_COUNT]);
// The one warning for the event log that tells the changes (none for none).
std::string NameChangesWarning(const std::vector<NameChange>& changes);
