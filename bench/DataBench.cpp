// Loading a .dat file of a million records for a graph or a report, in time order as files
// usually are and shuffled, and listing a 100 MB raport.log in the viewer. Besides the time,
// each reports the peak of the heap it used ("peak_heap"), counted by the allocation
// functions below.
#include "DatBytes.h"
#include "TestFiles.h"
#include "app/AppCore.h"
#include "data/DatRecord.h"
#include "data/DatTable.h"
#include "eventlog/EventLog.h"
#include "eventlog/EventLogReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

// The replaced allocation functions below are malloc and free underneath, which the compiler
// cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Usable bytes of the live blocks handed out by the operators below, and their highest total since
// the last CHeapPeak began. Atomic because threads may allocate at once, and constant-initialised,
// so allocations made by other static constructors are counted too.
std::atomic<std::size_t> g_nHeap{0};
std::atomic<std::size_t> g_nPeak{0};

// Returns null and leaves both counters alone when malloc fails; the calling operator decides
// whether that becomes an exception.
void* Allocate(std::size_t n) {
    // malloc(0) may return null, which would look like a failure, while operator new owes a valid
    // pointer even for zero bytes.
    void* p = std::malloc(n ? n : 1);
    if (p) {
        const std::size_t now = g_nHeap += malloc_usable_size(p);
        std::size_t peak = g_nPeak;
        // A failed exchange reloads peak, so the test repeats against the newest value. With now
        // 500 and peak 400, another thread storing 600 makes the exchange fail, peak becomes 600
        // and the loop ends without lowering it.
        while (now > peak && !g_nPeak.compare_exchange_weak(peak, now)) {
        }
    }
    return p;
}

void Release(void* p) {
    if (p) {
        // The size must be read before the block is freed, and by the same function Allocate added
        // it with, or the total would drift.
        g_nHeap -= malloc_usable_size(p);
        std::free(p);
    }
}

// The heap's peak above what was in use when the measurement began.
class CHeapPeak {
public:
    // Restarts the one shared peak, so measurements must not overlap: a second object would
    // discard the first one's peak.
    CHeapPeak() : m_nBase(g_nHeap) { g_nPeak = m_nBase; }
    // Frees do not lower the peak: from a base of 10 MB, a rise to 90 and a fall to 50 still give
    // 80.
    std::size_t Bytes() const { return g_nPeak - m_nBase; }

private:
    std::size_t m_nBase;
};

} // namespace

void* operator new(std::size_t n) {
    if (void* p = Allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
// The size passed is the requested one, which may be smaller than what was counted, so it is
// ignored.
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}

namespace {

constexpr int RECORDS = 1000000;

class CBenchFiles {
public:
    CBenchFiles() {
        WriteDatFiles();
        WriteLog();
    }

    std::string Sorted() const { return m_folder / "sorted.dat"; }
    std::string Shuffled() const { return m_folder / "shuffled.dat"; }
    std::string Log() const { return m_folder / "raport.log"; }
    std::string Folder() const { return m_folder.Path(); }

private:
    // A minute's records of sixteen inputs for about eleven days, every tenth instant
    // downloaded twice, as repeated memory reads leave them.
    void WriteDatFiles() {
        std::vector<DatRecord> records;
        records.reserve(RECORDS);
        // Nine steps of 60 s per ten records end at 1753999940, within 32 bits.
        std::int32_t time = 1700000000;
        for (int i = 0; static_cast<int>(records.size()) < RECORDS; ++i) {
            DatRecord record{};
            record.time = time;
            record.flags = REC_PRESENT | REC_RH_VALID | REC_T_VALID;
            record.serial = static_cast<std::uint16_t>(i % 3 == 0 ? 0 : 1000 + i % 7);
            record.value1 = static_cast<std::int16_t>(200 + i % 50);
            record.value3 = static_cast<std::int16_t>(400 + i % 300);
            records.push_back(record);
            // Record 0 does not advance the time, so records 0 and 1 share an instant and record 2
            // is 60 s later; likewise 10 and 11.
            if (i % 10 != 0)
                time += 60;
        }
        WriteRecords(Sorted(), records);
        // Shuffles in place, so the sorted file has to be written first. The fixed seed repeats
        // the same order in each run.
        std::shuffle(records.begin(), records.end(), std::mt19937(12345));
        WriteRecords(Shuffled(), records);
    }

    static void WriteRecords(const std::string& strPath, const std::vector<DatRecord>& records) {
        WriteBytes(strPath, DatFileBytes(records));
    }

    void WriteLog() const {
        std::string bytes(EL_HEADER);
        // A hex escape takes in every hex digit that follows, so a d or c after one is written as
        // \x64 or \x63.
        const char* const texts[] = {
            "Uruchomienie programu",
            "Uwaga! B\xB3\xB9\x64 otwarcia pliku do zapisu: /home/anna/orvex/Ch\xB3odnia - "
            "We01 (PC).dat",
            "Uwaga! B\xB3\xEA\x64na data w systemie - rekord nie zostanie zapisany",
            "Zamkni\xEA\x63ie programu",
        };
        for (int i = 0; bytes.size() < 100u * 1000 * 1000; ++i) {
            char line[256];
            std::snprintf(line, sizeof line, "2024-07-%02d %02d:%02d:%02d\t%s\t\r\n", 1 + i % 28,
                          i % 24, i % 60, (i / 60) % 60, texts[i % 4]);
            bytes += line;
        }
        WriteBytes(Log(), bytes);
    }

    CTempFolder m_folder;
};

// The first call writes all the files. Callers fetch their path before the timing loop, which
// keeps that work out of the measured time.
const CBenchFiles& Files() {
    static const CBenchFiles s_files;
    return s_files;
}

void LoadDat(benchmark::State& state, const std::string& strPath) {
    CAppCore core;
    std::size_t nPeak = 0;
    for (auto _ : state) {
        // Declared before the table, so everything the table allocates lies above the base.
        CHeapPeak peak;
        CDatTable table;
        if (!table.Load(strPath, core, {}) || table.GetCount() != RECORDS)
            state.SkipWithError("the file did not load");
        nPeak = std::max(nPeak, peak.Bytes());
        benchmark::DoNotOptimize(table.GetRecord(RECORDS / 2));
    }
    state.counters["records"] = RECORDS;
    state.counters["peak_heap_per_record"] = static_cast<double>(nPeak) / RECORDS;
}

void BM_LoadDatInTimeOrder(benchmark::State& state) {
    LoadDat(state, Files().Sorted());
}
BENCHMARK(BM_LoadDatInTimeOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadDatShuffled(benchmark::State& state) {
    LoadDat(state, Files().Shuffled());
}
BENCHMARK(BM_LoadDatShuffled)->Unit(benchmark::kMillisecond)->UseRealTime();

// The viewer's table only counts here, so the peak shows what the reader itself holds.
class CCountingTable : public IEventLogTable {
public:
    void AddColumn(const std::string&) override { ++nColumns; }
    // Looks at the fields without keeping them, so rows do not add up in the measured heap.
    void AddRow(const std::vector<std::string>& fields) override {
        ++nRows;
        nWidest = std::max(nWidest, fields.empty() ? 0 : fields.back().size());
    }

    long nColumns = 0;
    long nRows = 0;
    std::size_t nWidest = 0;
};

void BM_ListEventLog100MB(benchmark::State& state) {
    const std::string strPath = Files().Log();
    std::size_t nPeak = 0;
    long nRows = 0;
    for (auto _ : state) {
        CHeapPeak peak;
        CEventLog reader;
        CCountingTable table;
        if (!reader.Open(strPath, true) || !reader.FillList(table) || table.nColumns != 2)
            state.SkipWithError("the log could not be listed");
        nPeak = std::max(nPeak, peak.Bytes());
        nRows = table.nRows;
    }
    state.counters["rows"] = static_cast<double>(nRows);
    state.counters["peak_heap_bytes"] = static_cast<double>(nPeak);
    // The total over all iterations, from which the library derives bytes per second.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(strPath)));
}
BENCHMARK(BM_ListEventLog100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
