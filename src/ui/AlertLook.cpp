/*
 * Gathers what CAlertTracker::Update compares from one look to the next. LookAtConcentrator copies
 * the readings once, derives the input states from that copy, and stamps the PC-side files only
 * while recording is on; NamesOfConcentrator collects the names for the notification texts
 * separately.
 */
#include "ui/AlertLook.h"

#include "data/DataFileWriter.h"
#include "protocol/Concentrator.h"

#include <sys/stat.h>

FileStamp StampOfFile(const std::string& strPath) {
    struct stat st {};
    // A failed stat gives the default stamp, so a file that stays missing compares equal at every
    // look.
    if (stat(strPath.c_str(), &st) != 0)
        return {};
    // Whole nanoseconds in one integer: 2 s and 5 ns become 2000000005.
    return {true, static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

ConcentratorLook LookAtConcentrator(const CConcentrator& concentrator,
                                    const IRecordingContext& context) {
    ConcentratorReadings readings;
    concentrator.CopyReadings(readings);
    ConcentratorLook look;
    look.bCommunicationOk = readings.bCommunicationOk;
    look.nMemoryFill = readings.memoryFill;
    for (int k = 0; k < INPUT_COUNT; ++k)
        look.inputs[k] = InputAlertOf(readings.inputs[k]);
    const int nPeriod = context.GetLogPeriod();
    // A period of 0 counts as not recording; the file stamps then keep their defaults.
    look.bRecording = context.IsPcLogging() && nPeriod > 0;
    if (look.bRecording) {
        look.recordPeriod = std::chrono::seconds(nPeriod);
        // Named as the writer names them (its names are the concentrator's own).
        const std::string strFolder = context.GetDataPath();
        for (int k = 0; k < INPUT_COUNT; ++k) {
            look.files[k] = StampOfFile(
                DataFileName(strFolder, concentrator.Name(),
                             DataFileInputName(concentrator.InputName(k), k), true, ".dat"));
        }
    }
    return look;
}

ConcentratorNames NamesOfConcentrator(const CConcentrator& concentrator) {
    ConcentratorNames names;
    names.strName = concentrator.Name();
    names.strPort = concentrator.PortName();
    for (int k = 0; k < INPUT_COUNT; ++k)
        names.strInputNames[k] = concentrator.InputName(k);
    return names;
}
