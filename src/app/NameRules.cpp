/*
 * Checks names and device paths as plain text, without touching the disk. CheckName and
 * CheckDevicePath test one rule after another and return at the first that fails, sharing the
 * control character scan.
 */
#include "app/NameRules.h"

#include "app/CodePage.h"
#include "data/DataFileWriter.h"

#include <climits>

namespace {

// C0 controls, DEL, and the C1 controls U+0080 to U+009F (UTF-8 C2 80 to C2 9F).
bool HasControlCharacter(std::string_view strText) {
    for (std::size_t i = 0; i < strText.size(); ++i) {
        const auto c = static_cast<unsigned char>(strText[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        // C1 controls take two bytes, so the lead byte alone decides nothing: C2 85 is refused, C2
        // A0 (no-break space) passes.
        if (c == 0xC2 && i + 1 < strText.size()) {
            const auto next = static_cast<unsigned char>(strText[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

} // namespace

NameFault CheckName(std::string_view strName, std::size_t nMaxChars) {
    if (!IsSafeFileNamePart(strName) || HasControlCharacter(strName))
        return NAME_FILE_CHARS;
    if (strName.find(';') != std::string_view::npos)
        return NAME_SEMICOLON;
    if (!CanEncodeCp1250(strName))
        return NAME_CODE_PAGE;
    // Counted last, when the text is known to be encodable, and in characters: "Łódź" is 4 here
    // though it has 7 bytes.
    if (nMaxChars != 0 && CharCount(strName) > nMaxChars)
        return NAME_TOO_LONG;
    return NAME_OK;
}

std::size_t CharCount(std::string_view strText) {
    std::size_t nCount = 0;
    for (const char c : strText) {
        // Continuation bytes have the form 10xxxxxx: of "ł" (C5 82) only C5 is counted.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++nCount;
    }
    return nCount;
}

bool FitsDataFileName(std::string_view strConcentrator, std::string_view strInput) {
    // DataFileName puts the folder and a "/" before the file's own name.
    const std::string strPath = DataFileName("", strConcentrator, strInput, true, ".dat");
    // The 1 taken off is that "/", as NAME_MAX limits the name in bytes, not characters.
    return strPath.size() - 1 <= NAME_MAX;
}

DeviceFault CheckDevicePath(std::string_view strDevice) {
    if (strDevice.empty())
        return DEVICE_OK;
    // The empty case must be gone by now, since front() needs at least one character.
    if (strDevice.front() != '/')
        return DEVICE_NOT_ABSOLUTE;
    if (HasControlCharacter(strDevice) || strDevice.find(';') != std::string_view::npos ||
        !CanEncodeCp1250(strDevice))
        return DEVICE_CHARS;
    return DEVICE_OK;
}
