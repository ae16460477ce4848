// The texts shown for a concentrator that cannot be opened: the status's own line, and a
// second one that says why and what to do.
#include "app/StatusMessages.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

TEST(PortOpenAdvice, SaysWhyAndWhatToDo) {
    const PortAccess outsider{"anna", "dialout", PortAccess::NOT_MEMBER};
    const PortAccess newcomer{"anna", "uucp", PortAccess::MEMBER_SINCE_LOGIN};
    const PortAccess member{"anna", "dialout", PortAccess::MEMBER};
    const std::string retried = " Program ponawia próby otwarcia portu.";
    const struct {
        int nError;
        PortAccess access;
        std::string advice;
    } rows[] = {
        {ENOENT, outsider,
         "Nie ma urządzenia /dev/ttyUSB0: przejściówka jest odłączona albo COM3-Device w "
         "orvexcfg.ini wskazuje złe urządzenie." +
             retried},
        {ENXIO, outsider,
         "Nie ma urządzenia /dev/ttyUSB0: przejściówka jest odłączona albo COM3-Device w "
         "orvexcfg.ini wskazuje złe urządzenie." +
             retried},
        {EBUSY, outsider,
         "Port /dev/ttyUSB0 jest zajęty przez inny program: zamknij ten program." + retried},
        // Another program's flock.
        {EWOULDBLOCK, outsider,
         "Port /dev/ttyUSB0 jest zajęty przez inny program: zamknij ten program." + retried},
        {EACCES, outsider,
         "Brak dostępu do /dev/ttyUSB0: użytkownik anna nie należy do grupy dialout, "
         "właściciela urządzenia. Dodaj go poleceniem \"sudo usermod -aG dialout anna\" i "
         "zaloguj się ponownie." +
             retried},
        {EACCES, newcomer,
         "Brak dostępu do /dev/ttyUSB0: użytkownik anna należy do grupy uucp dopiero od "
         "ostatniego logowania. Zaloguj się ponownie." +
             retried},
        {EPERM, member,
         "Brak dostępu do /dev/ttyUSB0, choć użytkownik anna należy do grupy dialout: prawa "
         "urządzenia nie pozwalają grupie czytać i pisać (ls -l /dev/ttyUSB0)." +
             retried},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PortOpenAdvice(row.nError, "COM3", "/dev/ttyUSB0", row.access), row.advice)
            << row.nError;
    }
    // Anything else: the system's own words.
    const std::string other = PortOpenAdvice(EIO + 1000, "COM3", "/dev/ttyUSB0", outsider);
    EXPECT_EQ(other.rfind("Nie można otworzyć /dev/ttyUSB0: ", 0), 0u) << other;
}

TEST(PortOpenAdvice, OnlyAPortErrorGetsASecondLine) {
    const std::string message =
        OpenStatusMessage({LS_PORT_ERROR, ENOENT}, "COM2", "/dev/orvex-no-such-port");
    EXPECT_EQ(message, "Brak dostępu do portu szeregowego COM2\r\nNie ma urządzenia "
                       "/dev/orvex-no-such-port: przejściówka jest odłączona albo COM2-Device "
                       "w orvexcfg.ini wskazuje złe urządzenie. Program ponawia próby otwarcia "
                       "portu.");
    EXPECT_EQ(OpenStatusMessage({LS_NO_RESPONSE, 0}, "COM2", "/dev/ttyS1"),
              "Brak łączności z urządzeniem");
    EXPECT_EQ(OpenStatusMessage({LS_OK, 0}, "COM2", "/dev/ttyS1"), "");
}

TEST(PortAccess, NamesTheUserAndTheDevicesGroup) {
    std::string strUser = std::to_string(geteuid());
    if (const passwd* pUser = getpwuid(geteuid()))
        strUser = pUser->pw_name;

    // A device of this process's own group: a member.
    CTempFolder folder;
    const std::string strDevice = folder / "ttyTEST";
    WriteBytes(strDevice, "");
    const group* pGroup = getgrgid(getegid());
    ASSERT_NE(pGroup, nullptr);
    const PortAccess own = LookUpPortAccess(strDevice);
    EXPECT_EQ(own.strUser, strUser);
    EXPECT_EQ(own.strGroup, pGroup->gr_name);
    EXPECT_EQ(own.membership, PortAccess::MEMBER);

    // No device to ask: the group serial ports usually have.
    const PortAccess missing = LookUpPortAccess(folder / "gone");
    EXPECT_EQ(missing.strUser, strUser);
    EXPECT_EQ(missing.strGroup, "dialout");
}

} // namespace
