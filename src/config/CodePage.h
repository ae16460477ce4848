#pragma once
// Code page 1250 at the boundaries where text files are read and written. Inside the
// program every text is UTF-8; orvexcfg.ini, raport.log, the .txt data files and the report
// exports hold code page 1250 bytes so they move unchanged between installations.
//
// The five bytes that code page 1250 leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98) are read
// as the control characters of the same number, and written back as those bytes, so that
// reading and writing a file never changes a byte.

#include <string>
#include <string_view>

// Bytes in code page 1250 to UTF-8. Every byte has a meaning, so this cannot fail.
std::string Utf8FromCp1250(std::string_view bytes);

// UTF-8 to code page 1250. A character the code page cannot hold, or a byte that is not
// valid UTF-8, becomes '?' and sets *pbLossy when given.
std::string Cp1250FromUtf8(std::string_view utf8, bool* pbLossy = nullptr);

// True when every character of the UTF-8 text has a code page 1250 byte.
bool CanEncodeCp1250(std::string_view utf8);

// True when the bytes are valid UTF-8 and hold at least one character beyond ASCII: text
// that an editor wrote in UTF-8 rather than in code page 1250. Code page 1250 text passes
// only by rare chance (a capital letter such as "Ę" followed directly by one of "Ż", "Ł",
// "Ś" and the like, with no other letter of the upper half anywhere).
bool IsUtf8Text(std::string_view bytes);
