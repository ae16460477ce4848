#pragma once
// What happens to a concentrator's connection, told to whoever shows it to a person: the
// recorder prints each event on standard error (its journal), the desktop program shows them
// in its window. Whoever sends the data elsewhere (the publisher for an MQTT broker) hears of
// each complete sweep and of each memory record that reached the data files as well.
//
// Threads: every function is called on the acquisition thread of the concentrator it names,
// so several concentrators call at once; an implementation must allow that. Keep them short:
// the cycle waits for them, and closing a concentrator waits for its cycle.

#include "protocol/RecordWriter.h"

#include <ctime>
#include <string>

class CConcentrator;
struct ConcentratorReadings;

// Why a concentrator's communication is lost.
enum LossKind {
    LOSS_DEVICE_GONE,        // reading the port failed: the device went away (nValue: errno)
    LOSS_PORT_UNAVAILABLE,   // the port cannot be opened (nValue: errno)
    LOSS_NO_ANSWER,          // a command got no reply on any attempt
    LOSS_BAD_REPLIES,        // a command got only broken replies
    LOSS_OTHER_CONCENTRATOR, // the port answers with another serial number (nValue: that one)
};

struct LossReason {
    LossKind kind = LOSS_NO_ANSWER;
    int nValue = 0;
};

// The reason in the program's own Polish words, lower case, to follow a colon:
// "urządzenie odłączone".
std::string LossReasonText(const LossReason& reason);
// "nr 5001", or "bez numeru" for a concentrator that reports none (0).
std::string SerialNumberText(int nSerial);

class IConcentratorObserver {
public:
    virtual ~IConcentratorObserver() = default;

    // The port was opened: at start, or again after it was lost.
    virtual void OnPortOpened(const CConcentrator& concentrator) = 0;
    // Communication was lost, once per episode (not for a port that could not be opened at
    // start: that is reported with the start's own message).
    virtual void OnCommunicationLost(const CConcentrator& concentrator,
                                     const LossReason& reason) = 0;
    // The concentrator answers again, and it is the same one.
    virtual void OnCommunicationBack(const CConcentrator& concentrator) = 0;
    // The reopened port answers with the serial number nFound instead of nKnown: nothing from
    // it is recorded. Once per episode.
    virtual void OnIdentityMismatch(const CConcentrator& concentrator, int nKnown, int nFound) = 0;
    // The download of the whole logging memory after the start begins, and ends having
    // written nRecords new records to the data files.
    virtual void OnCatchUpBegin(const CConcentrator& concentrator) = 0;
    virtual void OnCatchUpEnd(const CConcentrator& concentrator, int nRecords) = 0;

    // A sweep over the sixteen inputs ended at PC time now; readings is the readings block as
    // it stands then (communication OK). Only after the PC-side recording decision.
    virtual void OnSweep(const CConcentrator& /*concentrator*/,
                         const ConcentratorReadings& /*readings*/, std::time_t /*now*/) {}
    // A record of the logging memory (background or manual download) was appended to the
    // data files of the inputs in written; inputs whose file held it already are left out, so
    // each record is told once for as long as its files are kept. On the thread that wrote
    // it, under the cycle lock.
    virtual void OnMemoryRecord(const CConcentrator& /*concentrator*/, const LogRecord& /*record*/,
                                InputSet /*written*/) {}
};
