// The desktop program's live windows: eight concentrators simulated by orvex-sim at the real
// 9600 baud, polled by this process, and four live windows open. Reports the share of one core
// that the whole process uses (polling threads, refresh thread and windows), the user-interface
// thread's share, and the time of one window's refresh. Runs the widgets offscreen.
#include "BenchSupport.h"
#include "RecordingContextFake.h"
#include "TestFiles.h"
#include "app/ConcentratorList.h"
#include "ui/DataChildFrame.h"
#include "ui/DataView.h"
#include "ui/LiveDocRegistry.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiArea>
#include <QTabBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int CONCENTRATORS = 8;
constexpr int WINDOWS = 4;

// Runs the event loop for a while, as the program does: waiting for events, not polling.
void RunEventLoop(int nMilliseconds) {
    QEventLoop loop;
    QTimer::singleShot(nMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double Seconds(const timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ProcessCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return Seconds(t);
}

// orvex-sim with eight paced concentrators, as a process of its own so that its work is not
// counted as the program's.
class CSimProcess {
public:
    explicit CSimProcess(const CTempFolder& folder) {
        std::vector<std::string> args = {ORVEX_SIM_PATH, "--fault", "pace,on"};
        for (int i = 1; i <= CONCENTRATORS; ++i) {
            args.push_back("--concentrator");
            args.push_back(folder / ("COM" + std::to_string(i)));
            m_devices.push_back(args.back());
        }
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 100 && access(m_devices.back().c_str(), F_OK) != 0; ++i)
            usleep(50000); // the simulator's links appear as it starts
    }
    ~CSimProcess() {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    const std::vector<std::string>& Devices() const { return m_devices; }

private:
    pid_t m_pid = 0;
    std::vector<std::string> m_devices;
};

struct LiveProgram {
    CRecordingContextFake context;
    CConcentratorList concentrators;
    CLiveDocRegistry registry;
    QMdiArea area;
    std::vector<CDataChildFrame*> windows;

    explicit LiveProgram(const std::vector<std::string>& devices) {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            PortConfig port;
            port.bDeclared = true;
            port.strName = "Hala " + std::to_string(i + 1);
            for (int k = 0; k < INPUT_COUNT; ++k)
                port.strInputNames[k] = "We" + std::to_string(k + 1);
            port.strDevice = devices[i];
            concentrators.Add(context, "COM" + std::to_string(i + 1), port);
        }
        area.resize(1600, 1200);
        area.show();
        for (int w = 0; w < WINDOWS; ++w) {
            auto* pFrame = new CDataChildFrame(concentrators, registry);
            area.addSubWindow(pFrame);
            pFrame->show();
            pFrame->View()->Tabs()->setCurrentIndex(w % CONCENTRATORS);
            windows.push_back(pFrame);
        }
    }
    ~LiveProgram() {
        for (CDataChildFrame* pFrame : windows)
            pFrame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void BM_LiveWindowsEightConcentratorsAt9600Baud(benchmark::State& state) {
    BenchApp();
    CTempFolder folder;
    CSimProcess simulator(folder);
    LiveProgram program(simulator.Devices());
    const int nSettleMs = static_cast<int>(state.range(0)) * 1000;
    const int nRunMs = static_cast<int>(state.range(1)) * 1000;
    for (auto _ : state) {
        RunEventLoop(nSettleMs);

        const double dProcessBefore = ProcessCpu();
        const double dUiBefore = ThreadCpu();
        QElapsedTimer run;
        run.start();
        RunEventLoop(nRunMs);
        const double dWall = static_cast<double>(run.elapsed()) / 1000;
        state.SetIterationTime(dWall);
        state.counters["process_core_percent"] = (ProcessCpu() - dProcessBefore) / dWall * 100;
        state.counters["ui_thread_core_percent"] = (ThreadCpu() - dUiBefore) / dWall * 100;
    }
    int nAnswering = 0;
    for (int i = 0; i < program.concentrators.GetCount(); ++i)
        nAnswering += program.concentrators.GetAt(i)->Readings().IsCommunicationOk();
    state.counters["answering"] = nAnswering;
}
BENCHMARK(BM_LiveWindowsEightConcentratorsAt9600Baud)
    ->Args({10, 30})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// One window's refresh on the user-interface thread, with the concentrators answering.
void BM_LiveWindowRefresh(benchmark::State& state) {
    BenchApp();
    CTempFolder folder;
    CSimProcess simulator(folder);
    LiveProgram program(simulator.Devices());
    RunEventLoop(5000);
    CDataView* pView = program.windows.front()->View();
    for (auto _ : state) {
        pView->Refresh();
        // The repaint the refresh asks for belongs to its cost.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    }
}
BENCHMARK(BM_LiveWindowRefresh)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3);

} // namespace
