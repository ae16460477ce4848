// The .dat loader given any file. Its table must hold the file's whole records, decoded one
// by one, in time order with equal times in file order (the loader decodes them in place,
// over the file's bytes, which this comparison would catch going wrong), and of every run of
// equal times exactly one record visible: the first with a serial number, else the last.
#include "FuzzSupport.h"
#include "app/AppCore.h"
#include "data/DatTable.h"

#include <algorithm>
#include <vector>

namespace {

bool SameRecord(const DatRecord& a, const DatRecord& b) {
    return a.time == b.time && a.flags == b.flags && a.serial == b.serial && a.value1 == b.value1 &&
           a.value2 == b.value2 && a.value3 == b.value3 && a.value4 == b.value4;
}

// The index of the visible record in the run of equal times [nBegin, nEnd).
std::size_t VisibleOfRun(const std::vector<DatRecord>& records, std::size_t nBegin,
                         std::size_t nEnd) {
    for (std::size_t i = nBegin; i < nEnd; ++i) {
        if (records[i].serial != 0)
            return i;
    }
    return nEnd - 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    static const std::string s_strPath = CFuzzScratch::Folder() + "/K1 - We01.dat";
    static CAppCore s_core;
    FuzzWriteFile(s_strPath, std::string_view(reinterpret_cast<const char*>(pData), nSize));

    CDatTable table;
    FuzzCheck(table.Load(s_strPath, s_core, nullptr), "a readable file did not load");

    std::vector<DatRecord> expected;
    for (std::size_t pos = 0; pos + DAT_RECORD_SIZE <= nSize; pos += DAT_RECORD_SIZE)
        expected.push_back(DecodeDatRecord(pData + pos));
    std::stable_sort(expected.begin(), expected.end(),
                     [](const DatRecord& a, const DatRecord& b) { return a.time < b.time; });

    FuzzCheck(table.GetCount() == static_cast<int>(expected.size()), "wrong number of records");
    for (std::size_t i = 0; i < expected.size(); ++i)
        FuzzCheck(SameRecord(table.GetRecord(static_cast<int>(i)), expected[i]),
                  "record out of order or decoded wrongly");

    for (std::size_t nBegin = 0; nBegin < expected.size();) {
        std::size_t nEnd = nBegin + 1;
        while (nEnd < expected.size() && expected[nEnd].time == expected[nBegin].time)
            ++nEnd;
        const std::size_t nVisible = VisibleOfRun(expected, nBegin, nEnd);
        for (std::size_t i = nBegin; i < nEnd; ++i)
            FuzzCheck(table.IsVisible(static_cast<int>(i)) == (i == nVisible),
                      "wrong record of a repeated instant visible");
        nBegin = nEnd;
    }
    return 0;
}
