#pragma once
// SIGTERM, SIGINT and SIGHUP as readable events instead of asynchronous handlers, so that
// the program runs its orderly exit (concentrators closed, exit entry written, configuration
// saved) on its own thread when the user logs out, the system shuts down or Ctrl+C is pressed.
// Take tells the signals apart: the recorder reloads its configuration on SIGHUP instead.

class CTerminationSignals {
public:
    // Blocks the three signals in the calling thread and opens a descriptor that becomes
    // readable when one is pending. Call before any other thread is started, so that every
    // thread inherits the mask. Returns 0 or an errno value.
    int Install();
    ~CTerminationSignals();

    // Readable while a termination signal is pending; -1 before Install.
    int Fd() const { return m_fd; }
    // Takes one pending signal without waiting; returns its number, or 0 when none is pending.
    int Take();

private:
    int m_fd = -1;
};
