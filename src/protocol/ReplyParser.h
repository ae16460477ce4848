#pragma once
// Field parsers for reply texts. Fields are separated by ';'. Every parser stops at the end
// of the text, whatever the concentrator sent, and yields 0 (or -1 for letters) for a field
// that is missing.

#include <cstddef>
#include <cstdint>

struct CReplyCursor {
    const char* p;
    const char* end;

    CReplyCursor(const char* pText, std::size_t nLength) : p(pText), end(pText + nLength) {}
    bool AtEnd() const { return p >= end; }
    std::size_t Remaining() const { return AtEnd() ? 0 : static_cast<std::size_t>(end - p); }
};

// A whole number up to the next ';': digits accumulate, '-' makes it negative, '.' is
// skipped (so 21.5 gives 215: values with one decimal arrive in tenths). What an int cannot
// hold saturates at its smallest or largest value.
std::int32_t ParseInt(CReplyCursor& cursor);
// As ParseInt, and a '+' is skipped as well. For readings and alarm limits.
std::int32_t ParseValue(CReplyCursor& cursor);
// A logging-mode letter: 'S' 0, 'R' 1, 'A' 2, anything else -1.
std::int32_t ParseMode(CReplyCursor& cursor);
// An alarm condition character: ' ' 0, 'T' 1, 't' 2, 'H' 3, 'h' 4, 'P' 5, 'p' 6, else -1.
std::int32_t ParseCondition(CReplyCursor& cursor);
// Steps over a field without reading it.
void SkipField(CReplyCursor& cursor);

// The letters the concentrator expects; '?' for a value outside the list.
char ModeLetter(std::int32_t mode);
char ConditionLetter(std::int32_t condition);
