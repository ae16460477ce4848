#include "protocol/ReplyParser.h"

#include <cstring>
#include <limits>

namespace {

constexpr char MODE_LETTERS[] = "SRA";
constexpr char CONDITION_LETTERS[] = " TtHhPp";

std::int32_t ParseNumber(CReplyCursor& cursor) {
    // A run of digits longer than any real field (a noisy line) saturates at the limits of
    // an int instead of overflowing.
    constexpr std::uint32_t LIMIT = 2147483648u; // the magnitude of the smallest int
    std::uint32_t value = 0;
    bool bNegative = false;
    for (; !cursor.AtEnd() && *cursor.p != ';'; ++cursor.p) {
        const char c = *cursor.p;
        if (c >= '0' && c <= '9') {
            const auto digit = static_cast<std::uint32_t>(c - '0');
            value = value > (LIMIT - digit) / 10 ? LIMIT : value * 10 + digit;
        } else if (c == '-') {
            bNegative = true;
        }
        // '.', '+' and any other character carry no value and are skipped.
    }
    if (!cursor.AtEnd())
        ++cursor.p;
    if (bNegative)
        return value == LIMIT ? std::numeric_limits<std::int32_t>::min()
                              : -static_cast<std::int32_t>(value);
    return value == LIMIT ? std::numeric_limits<std::int32_t>::max()
                          : static_cast<std::int32_t>(value);
}

// Index of c in letters, or -1. A NUL is never a letter.
std::int32_t LetterIndex(const char* letters, char c) {
    const char* p = c ? std::strchr(letters, c) : nullptr;
    return p ? static_cast<std::int32_t>(p - letters) : -1;
}

} // namespace

std::int32_t ParseInt(CReplyCursor& cursor) {
    return ParseNumber(cursor);
}

// The same rule: a '+' is skipped like every other character without a value.
std::int32_t ParseValue(CReplyCursor& cursor) {
    return ParseNumber(cursor);
}

std::int32_t ParseMode(CReplyCursor& cursor) {
    if (cursor.AtEnd())
        return -1;
    const std::int32_t mode = LetterIndex(MODE_LETTERS, *cursor.p);
    cursor.p += cursor.Remaining() >= 2 ? 2 : 1;
    return mode;
}

std::int32_t ParseCondition(CReplyCursor& cursor) {
    if (cursor.AtEnd())
        return -1;
    const std::int32_t condition = LetterIndex(CONDITION_LETTERS, *cursor.p);
    cursor.p += cursor.Remaining() >= 2 ? 2 : 1;
    return condition;
}

void SkipField(CReplyCursor& cursor) {
    while (!cursor.AtEnd() && *cursor.p != ';')
        ++cursor.p;
    if (!cursor.AtEnd())
        ++cursor.p;
}

char ModeLetter(std::int32_t mode) {
    return mode >= 0 && mode <= 2 ? MODE_LETTERS[mode] : '?';
}

char ConditionLetter(std::int32_t condition) {
    return condition >= 0 && condition <= 6 ? CONDITION_LETTERS[condition] : '?';
}
