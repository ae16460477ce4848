#pragma once
// What the configuration dialogs refuse in a name before it is stored. A concentrator name
// and an input name end up in orvexcfg.ini (code page 1250 bytes, one line per key, a value
// cut at its last ";" when read back) and in the names of the data files, so a name that one
// of these would change or break is refused rather than stored. The serial device behind a
// port goes to the same file and is opened by its path.
//
// Texts are UTF-8. No thread rules: pure functions.

#include <cstddef>
#include <string_view>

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
