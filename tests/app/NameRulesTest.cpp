// The names a run gives the data files when a hand-edited configuration repeats a name: no
// two probes may share a file, and a name that is not repeated keeps its files.
#include "config/NameRules.h"

#include "data/DataFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs DistinguishDataFileNames on small port tables and checks its result from three sides: the
// returned list of changes, the names left in the ports, and the file names built from them.
// Declare fills the table from a case, the function renames in place, and AllFiles rebuilds the
// file names to show that no two are equal. The tables count inputs from 1, while the code under
// test counts from 0. The last test turns a list of changes into the warning text.
struct Port {
    int nPort;
    std::string strName;
    std::vector<std::pair<int, std::string>> inputs; // input number (1 to 16) and its name
};

// An expected rename, listed in the order the function returns them. Subtracting 1 from nInput
// gives the function's own index: input 5 becomes 4, and the concentrator's 0 becomes -1.
struct Change {
    int nPort;
    int nInput; // 1 to 16, 0 for the concentrator's name
    std::string strNew;
};

// Ports declared with inputs We01 to We16 but for those given.
void Declare(PortConfig (&ports)[CFG_PORT_COUNT], const std::vector<Port>& declared) {
    for (const Port& p : declared) {
        // Port numbers start at 1, so COM5 is ports[4]. Nothing checks the range; a case must stay
        // within 1 to CFG_PORT_COUNT.
        PortConfig& port = ports[p.nPort - 1];
        port.bDeclared = true;
        port.strName = p.strName;
        for (int i = 0; i < INPUT_COUNT; ++i)
            port.strInputNames[i] = DefaultInputName(i);
        // Runs after the defaults are filled in, so a name given by the case replaces the default
        // one, even when it is empty.
        for (const auto& [nInput, strName] : p.inputs)
            port.strInputNames[nInput - 1] = strName;
    }
}

// The files of every declared input, without folder and extension; the concentrator keeps
// 79 characters of its name (the long names of these tests are ASCII).
std::vector<std::string> AllFiles(const PortConfig (&ports)[CFG_PORT_COUNT]) {
    std::vector<std::string> files;
    for (const PortConfig& port : ports) {
        if (!port.bDeclared)
            continue;
        const std::string strName = port.strName.substr(0, NAME_MAX_CONCENTRATOR);
        for (int i = 0; i < INPUT_COUNT; ++i) {
            // An input has two possible files, the plain one and the PC-side one, and both must be
            // free of clashes.
            for (const bool bPc : {false, true})
                files.push_back(DataFileName("", strName,
                                             DataFileInputName(port.strInputNames[i], i), bPc, ""));
        }
    }
    return files;
}

TEST(DistinguishDataFileNames, GivesEveryProbeFilesOfItsOwn) {
    // Exactly 79 characters, so one more letter falls outside the part that is kept, and the names
    // ending in a and b become equal. The suffix " (COM2)" takes 7 characters, hence the 72 x's
    // left in the expected name.
    const std::string strLong(79, 'x');
    // The first holder of a name keeps it and later ones get a suffix. If the suffixed name is
    // itself configured elsewhere, a number is added: "T (wejście 2)" belongs to input 3, so input
    // 2 becomes "T (wejście 2, 2)". Clashes are judged on the joined file name: "A" with "B - C"
    // and "A - B" with "C" both give "A - B - C".
    const struct Case {
        const char* pszWhat;
        std::vector<Port> declared;
        std::vector<Port> undeclared;
        std::vector<Change> changes;
    } cases[] = {
        {"all names distinct", {{1, "K1", {{1, "T"}, {2, "t"}}}, {2, "K2", {}}}, {}, {}},
        {"an input repeating an earlier one",
         {{1, "K1", {{1, "T"}, {5, "T"}}}},
         {},
         {{1, 5, "T (wejście 5)"}}},
        {"three inputs of one name",
         {{1, "K1", {{3, "T"}, {4, "T"}, {16, "T"}}}},
         {},
         {{1, 4, "T (wejście 4)"}, {1, 16, "T (wejście 16)"}}},
        {"an empty name and the default name it stands for",
         {{1, "K1", {{3, ""}, {7, "We03"}}}},
         {},
         {{1, 7, "We03 (wejście 7)"}}},
        {"the new name is another input's configured name",
         {{1, "K1", {{1, "T"}, {2, "T"}, {3, "T (wejście 2)"}}}},
         {},
         {{1, 2, "T (wejście 2, 2)"}}},
        {"an input named as another's PC-side file",
         {{1, "K1", {{1, "T"}, {2, "T (PC)"}}}},
         {},
         {{1, 2, "T (PC) (wejście 2)"}}},
        {"two concentrators of one name",
         {{2, "Hala", {}}, {5, "Hala", {}}, {6, "Hala", {}}},
         {},
         {{5, 0, "Hala (COM5)"}, {6, 0, "Hala (COM6)"}}},
        {"two concentrators without a name", {{1, "", {}}, {2, "", {}}}, {}, {{2, 0, "COM2"}}},
        {"letter case counts", {{1, "Hala", {}}, {2, "hala", {}}}, {}, {}},
        {"an undeclared port's name is free", {{2, "Hala", {}}}, {{1, "Hala", {}}}, {}},
        {"names equal as the concentrator keeps them",
         {{1, strLong + "a", {}}, {2, strLong + "b", {}}},
         {},
         {{2, 0, std::string(72, 'x') + " (COM2)"}}},
        {"a name holding \" - \"",
         {{1, "A", {{1, "B - C"}}}, {2, "A - B", {{1, "C"}}}},
         {},
         {{2, 1, "C (wejście 1)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        PortConfig ports[CFG_PORT_COUNT];
        Declare(ports, c.declared);
        Declare(ports, c.undeclared);
        // Declare marks the port as declared, so the mark is taken off afterwards; the name stays
        // in the table, to show that it does not count as taken.
        for (const Port& p : c.undeclared)
            ports[p.nPort - 1].bDeclared = false;
        // The copy must be made before the call below, which changes ports in place. The eight
        // elements are written out because an array cannot be initialised from another; they have
        // to keep step with CFG_PORT_COUNT.
        const PortConfig before[CFG_PORT_COUNT] = {ports[0], ports[1], ports[2], ports[3],
                                                   ports[4], ports[5], ports[6], ports[7]};

        const std::vector<NameChange> changes = DistinguishDataFileNames(ports);

        // Stops the test on a different count, since the loop below indexes both lists with the
        // same k.
        ASSERT_EQ(changes.size(), c.changes.size());
        for (std::size_t k = 0; k < changes.size(); ++k) {
            EXPECT_EQ(changes[k].nPort, c.changes[k].nPort);
            EXPECT_EQ(changes[k].nInput, c.changes[k].nInput - 1);
            EXPECT_EQ(changes[k].strNew, c.changes[k].strNew);
        }
        // What changed is what the ports now hold; everything else is as configured.
        for (int n = 1; n <= CFG_PORT_COUNT; ++n) {
            // Starts from the snapshot and applies just the listed changes, so a rename made in
            // the ports but left out of the returned list is caught too.
            PortConfig expected = before[n - 1];
            for (const Change& change : c.changes) {
                if (change.nPort != n)
                    continue;
                if (change.nInput == 0)
                    expected.strName = change.strNew;
                else
                    expected.strInputNames[change.nInput - 1] = change.strNew;
            }
            EXPECT_EQ(ports[n - 1].strName, expected.strName) << n;
            for (int i = 0; i < INPUT_COUNT; ++i)
                EXPECT_EQ(ports[n - 1].strInputNames[i], expected.strInputNames[i]) << n << i;
        }
        const std::vector<std::string> files = AllFiles(ports);
        // A set drops duplicates, so equal sizes mean that no file name occurs twice.
        EXPECT_EQ(std::set<std::string>(files.begin(), files.end()).size(), files.size());
    }
}

TEST(DistinguishDataFileNames, TellsTheChangesInOneWarning) {
    EXPECT_EQ(NameChangesWarning({}), "");
    // Index -1 stands for the concentrator and leaves the input out of the text, while index 4 is
    // shown to the user as input 5. The old names, "Hala" and "T", are not quoted on their own.
    EXPECT_EQ(NameChangesWarning({{2, -1, "Hala", "Hala (COM2)"}, {2, 4, "T", "T (wejście 5)"}}),
              "Powtórzone nazwy w konfiguracji; pliki danych pod nazwami: COM2 \"Hala (COM2)\"; "
              "COM2 wejście 5 \"T (wejście 5)\"");
}

} // namespace
