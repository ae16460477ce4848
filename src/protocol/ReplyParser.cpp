#include "protocol/ReplyParser.h"

#include <cstring>

namespace {

constexpr char MODE_LETTERS[] = "SRA";
constexpr char CONDITION_LETTERS[] = " TtHhPp";

std::int32_t ParseNumber(CReplyCursor& cursor) {
    // Unsigned arithmetic: a run of digits longer than any real field wraps instead of
    // overflowing.
    std::uint32_t value = 0;
    bool bNegative = false;
    for (; !cursor.AtEnd() && *cursor.p != ';'; ++cursor.p) {
        const char c = *cursor.p;
        if (c >= '0' && c <= '9')
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        else if (c == '-')
            bNegative = true;
        // '.', '+' and any other character carry no value and are skipped.
    }
    if (!cursor.AtEnd())
        ++cursor.p;
    return static_cast<std::int32_t>(bNegative ? 0u - value : value);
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
