#pragma once
// A test that loads records into a table through a .dat file written in its own folder, in
// Warsaw's time.

#include "DatBytes.h"
#include "RecordingContextFake.h"
#include "TestFiles.h"
#include "data/DatTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

class CLoadedTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
    }

    void Load(const std::vector<DatRecord>& records) {
        WriteBytes(m_folder / "a.dat", DatFileBytes(records));
        ASSERT_TRUE(m_table.Load(m_folder / "a.dat", m_context, [] {}));
    }

    CTempFolder m_folder;
    CRecordingContextFake m_context;
    CDatTable m_table;
};
