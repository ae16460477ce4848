// The texts shown for a concentrator that cannot be opened: the status's own line, and a
// second one that says why and what to do.
#include "app/StatusMessages.h"

#include "link/SerialPort.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Hands PortOpenAdvice the user's rights and the port's holder as ready data, so the texts can be
// checked without a device, a group or a second process. Each row compares the whole text, so a
// changed word or a lost space fails it.
TEST(PortOpenAdvice, SaysWhyAndWhatToDo) {
    const PortAccess outsider{"anna", "dialout", PortAccess::NOT_MEMBER};
    const PortAccess newcomer{"anna", "uucp", PortAccess::MEMBER_SINCE_LOGIN};
    const PortAccess member{"anna", "dialout", PortAccess::MEMBER};
    // Devices that no group a user should join may read and write.
    const PortAccess rootOnly{"anna",      "root",   PortAccess::NOT_MEMBER, false, "root",
                              "rw-------", "ttyUSB0"};
    // Here the group bits do allow reading and writing, yet the flag after the membership is
    // false, because the group is root. LookUpPortAccess reports the same for group 0, as the last
    // test of PortAccess shows.
    const PortAccess rootGroup{"anna",      "root",   PortAccess::NOT_MEMBER, false, "root",
                               "rw-rw----", "ttyUSB0"};
    // Being a member does not help when the group may only write, so the advice has to follow the
    // group's rights rather than the membership. The kernel name ttyS0 differs from the path
    // /dev/ttyUSB0 given below on purpose: the udev rule in the expected text must take its KERNEL
    // from here.
    const PortAccess writeOnlyGroup{"anna",      "tty",  PortAccess::MEMBER, false, "root",
                                    "rw--w----", "ttyS0"};
    // The holders are built up by copying, so they share process 4711 and differ in just what
    // picks the wording: the program's name, the kind of service, or being this very process.
    DeviceHolder program;
    program.nPid = 4711;
    program.strProgram = "minicom";
    DeviceHolder recorder = program;
    recorder.strProgram = "orvexd";
    DeviceHolder service = recorder;
    service.service = DeviceHolder::SYSTEM_SERVICE;
    DeviceHolder userService = recorder;
    userService.service = DeviceHolder::USER_SERVICE;
    DeviceHolder self = program;
    self.strProgram = "orvex";
    self.bThisProcess = true;
    // Closes the expected text of every row in the table, whatever the cause. It begins with a
    // space because it follows a finished sentence.
    const std::string retried = " Program ponawia próby otwarcia portu.";
    // Begins with a full stop because it ends the sentence about root's group. It names ttyUSB0,
    // so it fits the two root rows; the row for ttyS0 spells out its own rule.
    const std::string udevRule =
        ". Prawa urządzenia musi zmienić administrator systemu, np. regułą udev w pliku "
        "/etc/udev/rules.d/99-orvex.rules: SUBSYSTEM==\"tty\", KERNEL==\"ttyUSB0\", "
        "GROUP=\"dialout\", MODE=\"0660\" i poleceniem \"sudo udevadm trigger\"; użytkownik anna "
        "musi należeć do grupy dialout.";
    // An empty holder means that the process is not known, and the text then speaks of "another
    // program". With a holder given, the same error names the program and its process, and for the
    // recorder also the command that stops it, which depends on the kind of service.
    const struct {
        int nError;
        PortAccess access;
        DeviceHolder holder;
        std::string advice;
    } rows[] = {
        {ENOENT,
         outsider,
         {},
         "Nie ma urządzenia /dev/ttyUSB0: przejściówka jest odłączona albo COM3-Device w "
         "orvexcfg.ini wskazuje złe urządzenie." +
             retried},
        {ENXIO,
         outsider,
         {},
         "Nie ma urządzenia /dev/ttyUSB0: przejściówka jest odłączona albo COM3-Device w "
         "orvexcfg.ini wskazuje złe urządzenie." +
             retried},
        // The system does not tell who holds it.
        {EBUSY,
         outsider,
         {},
         "Port /dev/ttyUSB0 jest zajęty przez inny program: zamknij ten program." + retried},
        // Another program's flock.
        {EWOULDBLOCK,
         outsider,
         {},
         "Port /dev/ttyUSB0 jest zajęty przez inny program: zamknij ten program." + retried},
        {EWOULDBLOCK, outsider, program,
         "Port /dev/ttyUSB0 jest zajęty przez program minicom (proces 4711): zamknij ten "
         "program." +
             retried},
        {EWOULDBLOCK, outsider, service,
         "Port /dev/ttyUSB0 jest zajęty przez rejestrator orvexd (proces 4711), usługę systemu: "
         "zatrzymaj ją poleceniem \"sudo systemctl stop orvexd\" (i \"sudo systemctl disable "
         "orvexd\", by nie wracała po ponownym uruchomieniu komputera)." +
             retried},
        {EWOULDBLOCK, outsider, userService,
         "Port /dev/ttyUSB0 jest zajęty przez rejestrator orvexd (proces 4711), usługę "
         "użytkownika: zatrzymaj ją poleceniem \"systemctl --user stop orvexd\"." +
             retried},
        {EBUSY, outsider, recorder,
         "Port /dev/ttyUSB0 jest zajęty przez rejestrator orvexd (proces 4711): zakończ go "
         "poleceniem \"kill 4711\"." +
             retried},
        {EWOULDBLOCK, outsider, self,
         "Port /dev/ttyUSB0 jest już otwarty przez ten program (proces 4711) dla innego portu: "
         "wskaż w konfiguracji inne urządzenie." +
             retried},
        {EACCES,
         outsider,
         {},
         "Brak dostępu do /dev/ttyUSB0: użytkownik anna nie należy do grupy dialout, "
         "właściciela urządzenia. Dodaj go poleceniem \"sudo usermod -aG dialout anna\" i "
         "zaloguj się ponownie." +
             retried},
        {EACCES,
         newcomer,
         {},
         "Brak dostępu do /dev/ttyUSB0: użytkownik anna należy do grupy uucp dopiero od "
         "ostatniego logowania. Zaloguj się ponownie." +
             retried},
        {EPERM,
         member,
         {},
         "Brak dostępu do /dev/ttyUSB0, choć użytkownik anna należy do grupy dialout: sprawdź "
         "prawa urządzenia (ls -l /dev/ttyUSB0)." +
             retried},
        // Never "usermod -aG root".
        {EACCES,
         rootOnly,
         {},
         "Brak dostępu do /dev/ttyUSB0 (właściciel root, grupa root, prawa rw-------): grupa "
         "root jest grupą administratora, do której nie dodaje się użytkowników" +
             udevRule + retried},
        {EACCES,
         rootGroup,
         {},
         "Brak dostępu do /dev/ttyUSB0 (właściciel root, grupa root, prawa rw-rw----): grupa "
         "root jest grupą administratora, do której nie dodaje się użytkowników" +
             udevRule + retried},
        {EACCES,
         writeOnlyGroup,
         {},
         "Brak dostępu do /dev/ttyUSB0 (właściciel root, grupa tty, prawa rw--w----): grupa tty "
         "nie może go czytać i pisać. Prawa urządzenia musi zmienić administrator systemu, np. "
         "regułą udev w pliku /etc/udev/rules.d/99-orvex.rules: SUBSYSTEM==\"tty\", "
         "KERNEL==\"ttyS0\", GROUP=\"dialout\", MODE=\"0660\" i poleceniem \"sudo udevadm "
         "trigger\"; użytkownik anna musi należeć do grupy dialout." +
             retried},
    };
    // Port name and path are the same for all rows, so the differences between the texts come from
    // the error, the access and the holder alone. On a mismatch the error number tells which rows
    // to look at.
    for (const auto& row : rows) {
        EXPECT_EQ(PortOpenAdvice(row.nError, "COM3", "/dev/ttyUSB0", row.access, row.holder),
                  row.advice)
            << row.nError;
    }
    // Anything else: the system's own words.
    const std::string other = PortOpenAdvice(EIO + 1000, "COM3", "/dev/ttyUSB0", outsider);
    // EIO + 1000 is no error Linux knows. Only the beginning is compared, as the rest is the
    // system's wording, which may differ with the C library and the language; rfind from position
    // 0 gives 0 only if the text starts with the phrase.
    EXPECT_EQ(other.rfind("Nie można otworzyć /dev/ttyUSB0: ", 0), 0u) << other;
}

TEST(PortOpenAdvice, ASharedDeviceNamesTheOtherPort) {
    // The configured name and the real device are the same here, so the device is named once.
    EXPECT_EQ(SharedDeviceMessage("COM2", "/dev/ttyUSB0", "/dev/ttyUSB0", "COM1"),
              "Brak dostępu do portu szeregowego COM2\r\nUrządzenie /dev/ttyUSB0 jest już "
              "urządzeniem portu COM1, więc port COM2 nie jest otwierany. Wskaż w konfiguracji "
              "inne urządzenie (COM2-Device w orvexcfg.ini).");
    // A by-id name leads to /dev/ttyUSB1, so the real device follows in brackets; without it the
    // user could not see why two different names clash.
    EXPECT_EQ(SharedDeviceMessage("COM5", "/dev/serial/by-id/usb-X", "/dev/ttyUSB1", "COM3"),
              "Brak dostępu do portu szeregowego COM5\r\nUrządzenie /dev/serial/by-id/usb-X "
              "(/dev/ttyUSB1) jest już urządzeniem portu COM3, więc port COM5 nie jest otwierany. "
              "Wskaż w konfiguracji inne urządzenie (COM5-Device w orvexcfg.ini).");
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
    // The number remains as the name when the account has no entry in the user database, as can
    // happen in a container.
    std::string strUser = std::to_string(geteuid());
    if (const passwd* pUser = getpwuid(geteuid()))
        strUser = pUser->pw_name;

    // A device of this process's own group: a member.
    CTempFolder folder;
    const std::string strDevice = folder / "ttyTEST";
    WriteBytes(strDevice, "");
    // The new file normally gets the effective group of the process, so that group's name is the
    // one to expect from the look-up.
    const group* pGroup = getgrgid(getegid());
    ASSERT_NE(pGroup, nullptr);
    const PortAccess own = LookUpPortAccess(strDevice);
    EXPECT_EQ(own.strUser, strUser);
    EXPECT_EQ(own.strGroup, pGroup->gr_name);
    EXPECT_EQ(own.membership, PortAccess::MEMBER);

    // No device to ask: the group serial ports usually have.
    const PortAccess missing = LookUpPortAccess(folder / "gone");
    // The user is known even without a device. Membership in dialout is not checked, because it
    // depends on the account running the test.
    EXPECT_EQ(missing.strUser, strUser);
    EXPECT_EQ(missing.strGroup, "dialout");
    EXPECT_TRUE(missing.bGroupGrants);
}

// Joining the device's group is advised only when that group may read and write it and is
// not root's.
TEST(PortAccess, TellsWhetherTheDevicesGroupGivesAccess) {
    CTempFolder folder;
    const std::string strDevice = folder / "ttyTEST";
    WriteBytes(strDevice, "");
    // Reached through a symbolic link, as a /dev/serial/by-id name is.
    const std::string strLink = folder / "by-id-link";
    ASSERT_EQ(symlink(strDevice.c_str(), strLink.c_str()), 0);

    const gid_t own = getegid();
    // An owner may give a file to its own group without being root, so these three cases run under
    // an ordinary account. 0620 lets the group write but not read, which is not enough for a
    // serial port.
    std::vector<std::pair<gid_t, mode_t>> cases = {{own, 0600}, {own, 0660}, {own, 0620}};
    // Giving the file to a group one does not belong to needs root, and dialout does not exist on
    // every system, so these cases are added only where they can work.
    if (geteuid() == 0) {
        cases.push_back({0, 0660});
        if (const group* pDialout = getgrnam("dialout"))
            cases.push_back({pDialout->gr_gid, 0660});
    }
    for (const auto& [gid, mode] : cases) {
        SCOPED_TRACE(std::to_string(gid) + " " + std::to_string(mode));
        ASSERT_EQ(chown(strDevice.c_str(), geteuid(), gid), 0);
        // The mode is set explicitly, since the one the file was created with depends on the
        // umask.
        ASSERT_EQ(chmod(strDevice.c_str(), mode), 0);
        const PortAccess access = LookUpPortAccess(strLink);
        // Both conditions count: with group 1000, mode 0660 gives true and 0620 false, while group
        // 0 gives false even with 0660. When the test runs with root's group as its own, the first
        // three cases expect false as well.
        EXPECT_EQ(access.bGroupGrants, gid != 0 && mode == 0660);
        const char* pszPermissions = mode == 0600   ? "rw-------"
                                     : mode == 0660 ? "rw-rw----"
                                                    : "rw--w----";
        EXPECT_EQ(access.strPermissions, pszPermissions);
        // The name of the link's target, not "by-id-link": a udev rule matches KERNEL against the
        // device's own name.
        EXPECT_EQ(access.strKernelName, "ttyTEST");
        if (const passwd* pOwner = getpwuid(geteuid())) {
            EXPECT_EQ(access.strOwner, pOwner->pw_name);
        }
        if (const group* pGroup = getgrgid(gid)) {
            EXPECT_EQ(access.strGroup, pGroup->gr_name);
        }
    }
}

// A child process that holds strDevice (with a lock, or just open) under the name strName
// until it is killed.
pid_t HoldInChild(const std::string& strDevice, bool bLock, const char* pszName) {
    // The pipe tells the parent when the child really has the device. Without it the parent could
    // look for a holder before the child has opened or locked anything.
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(strDevice.c_str(), O_RDWR | O_NOCTTY);
        // Leaves by _exit, so that the copy of the test program runs no exit handlers and flushes
        // no buffers inherited from the parent. Its end of the pipe closes with it, which the
        // parent sees as a failure.
        if (fd < 0 || (bLock && flock(fd, LOCK_EX | LOCK_NB) != 0))
            _exit(1);
        // Sets the name that /proc shows in comm, and does so before the byte is written, so the
        // parent cannot find the child under its old name. The kernel keeps at most 15 characters.
        prctl(PR_SET_NAME, pszName);
        (void)!write(fds[1], "x", 1);
        // The descriptor stays open, and with it the lock, until the child is killed.
        for (;;)
            pause();
    }
    // The parent has to close its own writing end before it reads. Otherwise a child that gave up
    // would leave the pipe open for writing, and the read would wait forever instead of returning
    // 0.
    close(fds[1]);
    char c = 0;
    const bool bReady = read(fds[0], &c, 1) == 1;
    close(fds[0]);
    if (!bReady) {
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// Waiting after the signal both clears away the dead child and makes sure its descriptors are
// closed and its lock released before the next round. The pid must be a real one: kill with -1
// would signal every process it may reach, so the caller checks HoldInChild's result first.
void EndChild(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A serial port in use is put down to the process that has it: the one with the lock, else
// one that has it open, as this program's port does when it cannot have it.
TEST(DeviceHolder, NamesTheProcessThatHasTheDevice) {
    // A pseudo-terminal serves as the serial port, so no hardware is needed. Its other end can be
    // opened only after grantpt and unlockpt, and the master stays open to the end of the test
    // because the terminal lives only as long as it does.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string strTerminal = ptsname(master);
    CTempFolder folder;
    const std::string strLink = folder / "COM1";
    ASSERT_EQ(symlink(strTerminal.c_str(), strLink.c_str()), 0);

    // Nobody holds it.
    EXPECT_EQ(FindDeviceHolder(strLink).nPid, 0);

    // The locked round expects the holder to be found by its lock, the other by its open
    // descriptor alone. Different program names keep a result of one round from passing in the
    // other.
    for (const bool bLock : {true, false}) {
        SCOPED_TRACE(bLock ? "locked" : "open");
        const pid_t pid = HoldInChild(strTerminal, bLock, bLock ? "orvexd" : "minicom");
        ASSERT_GT(pid, 0);
        const DeviceHolder holder = FindDeviceHolder(strLink);
        EXPECT_EQ(holder.nPid, pid);
        EXPECT_EQ(holder.strProgram, bLock ? "orvexd" : "minicom");
        EXPECT_FALSE(holder.bThisProcess);
        if (bLock) {
            // What the user reads when this program cannot have the port.
            CSerialPort port;
            // The child's exclusive lock makes opening fail at once instead of waiting, and Open
            // hands back the error as its result. The text is checked only up to the process
            // number, because what follows depends on the service, if any, that the test itself
            // runs under.
            const int nError = port.Open(strLink.c_str());
            EXPECT_EQ(nError, EWOULDBLOCK);
            const std::string message = OpenStatusMessage({LS_PORT_ERROR, nError}, "COM1", strLink);
            EXPECT_NE(message.find("Port " + strLink +
                                   " jest zajęty przez rejestrator orvexd "
                                   "(proces " +
                                   std::to_string(pid) + ")"),
                      std::string::npos)
                << message;
        }
        EndChild(pid);
    }
    close(master);
}

// What /proc tells: the lock's holder (not a process waiting for it, not another file's), its
// name, and whether systemd runs it as the recorder's service.
TEST(DeviceHolder, ReadsTheLockTableAndTheHoldersService) {
    CTempFolder folder;
    const std::string strDevice = folder / "ttyTEST";
    WriteBytes(strDevice, "");
    struct stat st {};
    ASSERT_EQ(stat(strDevice.c_str(), &st), 0);
    char file[64];
    // Builds the file's key as /proc/locks writes it: device numbers in hexadecimal with at least
    // two digits, then the inode in decimal. Device 8:17 with inode 1234 gives "08:11:1234".
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    char other[64];
    // Same device but the next inode, so a search that compared only the device would take the
    // wrong lock.
    std::snprintf(other, sizeof other, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino) + 1);

    const std::string strProc = folder / "proc";
    // Makes the part of a process's /proc folder that the search reads. The name ends with a
    // newline, as the kernel writes it, and must come back without it; fd stays empty, so at first
    // no process has the device open.
    const auto Process = [&](int nPid, const std::string& strComm, const std::string& strCgroup) {
        const std::string strFolder = strProc + "/" + std::to_string(nPid);
        std::filesystem::create_directories(strFolder + "/fd");
        WriteBytes(strFolder + "/comm", strComm + "\n");
        WriteBytes(strFolder + "/cgroup", strCgroup);
    };
    // The cgroup path, not the program's name, decides about the service: three of these processes
    // are called orvexd, but 4711 runs under system.slice, 4712 under a user's service manager,
    // and 4713 in a plain login session.
    Process(4711, "orvexd", "0::/system.slice/orvexd.service\n");
    Process(4712, "orvexd",
            "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
            "orvexd.service\n");
    Process(4713, "orvexd", "0::/user.slice/user-1000.slice/session-2.scope\n");
    Process(4714, "cu", "0::/user.slice\n");

    // In the third table 4714 locks another file and, in the line with the arrow, waits for this
    // one, so the answer is 4713. An OFDLCK entry has -1 for its process, as such a lock belongs
    // to an open file and not to a process; that must give 0, not -1.
    const struct {
        std::string strLocks;
        int nPid;
        DeviceHolder::Service service;
    } cases[] = {
        {"1: FLOCK  ADVISORY  WRITE 4711 " + std::string(file) + " 0 EOF\n", 4711,
         DeviceHolder::SYSTEM_SERVICE},
        {"1: FLOCK  ADVISORY  WRITE 4712 " + std::string(file) + " 0 EOF\n", 4712,
         DeviceHolder::USER_SERVICE},
        {"1: POSIX  ADVISORY  WRITE 4714 " + std::string(other) +
             " 0 EOF\n"
             "2: FLOCK  ADVISORY  WRITE 4713 " +
             std::string(file) +
             " 0 EOF\n"
             "2: -> FLOCK  ADVISORY  WRITE 4714 " +
             std::string(file) + " 0 EOF\n",
         4713, DeviceHolder::NO_SERVICE},
        {"1: OFDLCK ADVISORY  WRITE -1 " + std::string(file) + " 0 EOF\n", 0,
         DeviceHolder::NO_SERVICE},
        {"", 0, DeviceHolder::NO_SERVICE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strLocks);
        WriteBytes(strProc + "/locks", c.strLocks);
        const DeviceHolder holder = FindDeviceHolder(strDevice, strProc);
        EXPECT_EQ(holder.nPid, c.nPid);
        // The holders expected here are all orvexd, so "cu" would mean that the waiting process or
        // the other file's lock was taken.
        EXPECT_EQ(holder.strProgram, c.nPid ? "orvexd" : "");
        EXPECT_EQ(holder.service, c.service);
        EXPECT_FALSE(holder.bThisProcess);
    }

    // No lock: a process with the device open, found among its open files.
    WriteBytes(strProc + "/locks", "");
    // Imitates the link /proc keeps for each open descriptor. It is made only after the loop:
    // earlier, the cases that expect process 0 would have found 4714 through it.
    ASSERT_EQ(symlink(strDevice.c_str(), (strProc + "/4714/fd/3").c_str()), 0);
    const DeviceHolder opener = FindDeviceHolder(strDevice, strProc);
    EXPECT_EQ(opener.nPid, 4714);
    EXPECT_EQ(opener.strProgram, "cu");
}

} // namespace
