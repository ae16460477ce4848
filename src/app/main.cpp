#include "app/OrvexApp.h"
#include "app/TerminationSignals.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Before Qt starts any thread, so that every thread leaves the signals to the event loop.
    CTerminationSignals terminationSignals;
    if (int error = terminationSignals.Install())
        std::fprintf(stderr, "orvex: termination signals not watched: %s\n", std::strerror(error));

    COrvexApp app(argc, argv, terminationSignals);
    if (!app.InitInstance())
        return 1;
    return app.exec();
}
