// The stored form of the graph settings, its store round trip and the dialog's arithmetic.

#include "graph/GraphSettings.h"

#include "RecordingContextFake.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "data/DatTable.h"
#include "support/DatBytes.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* DEFAULT_VALUE =
    "00000000000003>8\?\?\?\?\?>0<000003>80000232800002:\?800000258010101\?\?00000000\?\?00\?\?00";

TEST(GraphNibbles, WriteHighHalfFirstAndReadNegativesBack) {
    std::string strOut;
    PutNibbles(strOut, 0xAB, 1);
    PutNibbles(strOut, 0x123DEF, 3);
    PutNibbles(strOut, static_cast<std::uint32_t>(-2), 4);
    EXPECT_EQ(strOut, ":;123=>\?\?\?\?\?\?\?\?>");
    EXPECT_EQ(GetNibbles(":;", 1), 0xABu);
    EXPECT_EQ(GetNibbles("123=>?", 3), 0x123DEFu);
    EXPECT_EQ(static_cast<std::int32_t>(GetNibbles("\?\?\?\?\?\?\?>", 4)), -2);
}

TEST(GraphSettingsCodec, DefaultsGiveTheKnownValue) {
    EXPECT_EQ(EncodeGraphSettings(GraphSettings()), DEFAULT_VALUE);
    GraphSettings decoded;
    decoded.unit = 1;
    ASSERT_TRUE(DecodeGraphSettings(DEFAULT_VALUE, decoded));
    EXPECT_EQ(decoded, GraphSettings());
}

class GraphSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(OpenConfigStore(m_store, m_folder / "orvexcfg.ini")); }
    std::string Stored() const { return m_store.GetString(CFG_SECTION_GLOBAL, CFG_KEY_GRAPH, "-"); }

    CTempFolder m_folder;
    CIniFile m_store;
};

TEST_F(GraphSettingsStoreTest, MissingValueGivesDefaultsWrittenBack) {
    GraphSettings settings;
    settings.rhMin = 5;
    LoadGraphSettings(m_store, settings);
    EXPECT_EQ(settings, GraphSettings());
    EXPECT_EQ(Stored(), DEFAULT_VALUE);
}

// Every field survives a save and a load, negative limits included; the second case holds
// nibbles that are ";" (0xB), which reading a stored value would otherwise cut off.
TEST_F(GraphSettingsStoreTest, EveryFieldSurvivesSaveAndLoad) {
    const GraphSettings cases[] = {
        {-1000, -10, -1000, -999, -100000, -1, 86400, 0, 1, 0, 0x123456, 0xABCDEF, 0x000001},
        {0, 190, 0xB, 0xBBB, -0xB, 0xB0B0, 0x7FFFFFFB, 1, 0, 1, 0xBBBBBB, 0xB, 0xFFFFFF},
    };
    for (const GraphSettings& s : cases) {
        SaveGraphSettings(m_store, s);
        GraphSettings loaded;
        LoadGraphSettings(m_store, loaded);
        EXPECT_EQ(loaded, s) << Stored();
    }
}

// A hand-edited value that is too short or holds a character outside "0" to "?" counts as
// missing: defaults, written back.
TEST_F(GraphSettingsStoreTest, UnusableValueIsTreatedAsMissing) {
    const std::string strDefault = DEFAULT_VALUE;
    const std::string cases[] = {
        "",
        strDefault.substr(0, 79),
        "/" + strDefault.substr(1),
        strDefault.substr(0, 40) + "@" + strDefault.substr(41),
        strDefault.substr(0, 79) + "A",
    };
    for (const std::string& strValue : cases) {
        m_store.SetString(CFG_SECTION_GLOBAL, CFG_KEY_GRAPH, strValue);
        GraphSettings settings;
        settings.unit = 60;
        LoadGraphSettings(m_store, settings);
        EXPECT_EQ(settings, GraphSettings()) << strValue;
        EXPECT_EQ(Stored(), DEFAULT_VALUE) << strValue;
    }
}

TEST_F(GraphSettingsStoreTest, ReversedLimitPairsAreReplaced) {
    GraphSettings reversed;
    reversed.rhMin = 900, reversed.rhMax = 100;
    reversed.tMin = 5, reversed.tMax = 5; // equal limits are kept
    reversed.pMin = 12000, reversed.pMax = 11000;
    SaveGraphSettings(m_store, reversed);
    GraphSettings loaded;
    LoadGraphSettings(m_store, loaded);
    EXPECT_EQ(loaded.rhMin, 0);
    EXPECT_EQ(loaded.rhMax, 1000);
    EXPECT_EQ(loaded.tMin, 5);
    EXPECT_EQ(loaded.tMax, 5);
    EXPECT_EQ(loaded.pMin, -10000);
    EXPECT_EQ(loaded.pMax, 10000);
}

// -505 tenths show as -50 (truncated towards zero) and come back as -500; the unit goes
// through whole minutes the same way.
TEST_F(GraphSettingsStoreTest, DialogShowsWholeUnitsAndStoresThemBack) {
    GraphSettings settings;
    settings.tMin = -505;
    settings.unit = 659;
    SaveGraphSettings(m_store, settings);

    GraphSettings loaded;
    LoadGraphSettings(m_store, loaded);
    GraphDialogValues values = GraphDialogFromSettings(loaded, TIME_FROM_TO, 100, 200);
    EXPECT_EQ(values.tMin, -50);
    EXPECT_EQ(values.unitMinutes, 10);
    EXPECT_EQ(values.rhMax, 100);
    EXPECT_EQ(values.pMin, 900);
    EXPECT_EQ(values.from, 100);
    EXPECT_EQ(values.to, 200);

    GraphTimeState state;
    ApplyGraphDialog(values, loaded, state);
    SaveGraphSettings(m_store, loaded);
    GraphSettings expected;
    expected.tMin = -500;
    expected.unit = 600;
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(Stored(), EncodeGraphSettings(expected));
}

// A first graph without a stored value: the dialog shows the defaults in whole units and OK
// stores the known value.
TEST_F(GraphSettingsStoreTest, FirstDialogShowsDefaultsAndOkStoresThem) {
    GraphSettings settings;
    LoadGraphSettings(m_store, settings);
    GraphDialogValues values = GraphDialogFromSettings(settings, TIME_FROM_TO, 5, 9);
    EXPECT_EQ(values.rhMin, 0);
    EXPECT_EQ(values.rhMax, 100);
    EXPECT_EQ(values.tMin, -50);
    EXPECT_EQ(values.tMax, 100);
    EXPECT_EQ(values.pMin, 900);
    EXPECT_EQ(values.pMax, 1100);
    EXPECT_EQ(values.unitMinutes, 10);
    EXPECT_TRUE(values.showRh && values.showT && values.showP);
    EXPECT_EQ(values.rhColor, 0xFF0000u);
    GraphTimeState state;
    ApplyGraphDialog(values, settings, state);
    SaveGraphSettings(m_store, settings);
    EXPECT_EQ(Stored(), DEFAULT_VALUE);
}

TEST(GraphDialog, EachModeSetsItsWindow) {
    GraphDialogValues values = GraphDialogFromSettings(GraphSettings(), TIME_FROM_TO, 1000, 5000);
    values.to = 500; // earlier than from: not used by the paged-from mode
    struct Case {
        int mode;
        std::int64_t windowFrom, windowTo, windowStart, rangeStart, rangeEnd;
    };
    const Case cases[] = {
        {TIME_FROM_TO, 1000, 500, 0, 1000, 500},
        {TIME_FROM_PAGED, 1000, 0, 1000, 7, 8},
        {TIME_TO_PAGED, 0, 500, 500 - 60, 7, 8},
    };
    for (const Case& c : cases) {
        values.mode = c.mode;
        GraphSettings settings;
        GraphTimeState state;
        state.rangeStart = 7;
        state.rangeEnd = 8;
        ApplyGraphDialog(values, settings, state);
        GraphAlignPagedEnd(state, 60);
        EXPECT_EQ(state.mode, c.mode);
        EXPECT_EQ(state.windowFrom, c.windowFrom) << c.mode;
        EXPECT_EQ(state.windowTo, c.windowTo) << c.mode;
        EXPECT_EQ(state.windowStart, c.windowStart) << c.mode;
        EXPECT_EQ(state.rangeStart, c.rangeStart) << c.mode;
        EXPECT_EQ(state.rangeEnd, c.rangeEnd) << c.mode;
    }
}

// The range runs from the earliest record time that is positive and in the past (now when
// none is) to the latest record; an empty file gives now at both ends.
TEST(GraphDialog, FileRangeIgnoresZeroAndFutureStarts) {
    CTempFolder folder;
    CRecordingContextFake context;
    const auto load = [&](std::initializer_list<std::int32_t> times, CDatTable& table) {
        std::string bytes;
        for (const std::int32_t t : times)
            AppendDatRecord(bytes, DatRecord{t, REC_PRESENT, 0, 0, 0, 0, 0});
        WriteBytes(folder / "a.dat", bytes);
        ASSERT_TRUE(table.Load(folder / "a.dat", context, [] {}));
    };
    struct Case {
        std::initializer_list<std::int32_t> times;
        std::int64_t start, end;
    };
    const Case cases[] = {
        {{}, 1000, 1000},
        {{0, 300, 200, 1500}, 200, 1500},
        {{1200, 1500}, 1000, 1500},
    };
    for (const Case& c : cases) {
        CDatTable table;
        load(c.times, table);
        std::int64_t start = -1, end = -1;
        GraphFileRange(table, 1000, start, end);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

} // namespace
