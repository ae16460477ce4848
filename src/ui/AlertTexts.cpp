/*
 * Puts the tracker's events and totals into Polish sentences. MakeAlertNotice chooses the wording
 * by the event's kind and fills in names through the small helpers above it, while
 * AlertSummaryText builds the tooltip from the counts and AlertLevelText. The functions keep no
 * state; the names come from the caller with each event.
 */
#include "ui/AlertTexts.h"

#include "data/DataFileWriter.h"
#include "protocol/ValueText.h"

namespace {

// "K1 (COM1)"
std::string Who(const ConcentratorNames& names) {
    return names.strName + " (" + names.strPort + ")";
}

// The index goes along with the name so that an input without a name still gets one to show.
std::string InputName(const ConcentratorNames& names, int nInput) {
    return DataFileInputName(names.strInputNames[nInput], nInput);
}

// "Wejście 3 koncentratora K1 (COM1)"
std::string WhichInput(const ConcentratorNames& names, int nInput) {
    return "Wejście " + std::to_string(nInput + 1) + " koncentratora " + Who(names);
}

// The PC-side .dat file of the input, without its folder.
std::string PcFileName(const ConcentratorNames& names, int nInput) {
    return names.strName + " - " + InputName(names, nInput) + " (PC).dat";
}

} // namespace

AlertNotice MakeAlertNotice(const AlertEvent& event, const ConcentratorNames& names) {
    AlertNotice notice;
    notice.bUrgent = event.IsUrgent();
    // Events about the whole concentrator carry nInput -1. The input cases check this before
    // indexing strInputNames; when it fails, the notice goes back with empty texts.
    const bool bInput = event.nInput >= 0 && event.nInput < INPUT_COUNT;
    switch (event.kind) {
    case ALERT_LOST:
        notice.strSummary = names.strName + ": brak łączności";
        notice.strBody = "Koncentrator " + Who(names) + " nie odpowiada od ponad minuty.";
        break;
    case ALERT_BACK:
        notice.strSummary = names.strName + ": łączność przywrócona";
        notice.strBody = "Koncentrator " + Who(names) + " znów odpowiada.";
        break;
    case ALERT_INPUT_ENTERED:
        if (!bInput)
            break;
        notice.strSummary = names.strName + " - " + InputName(names, event.nInput) + ": " +
                            InputAlertText(event.state);
        notice.strBody = WhichInput(names, event.nInput) + ": " + InputAlertText(event.state);
        // INPUT_NORMAL has an empty text, so it is not named as the earlier state. An input going
        // from a short circuit to an alarm reads "ALARM (przedtem ZWARCIE)."
        if (event.previous != INPUT_NORMAL)
            notice.strBody += std::string(" (przedtem ") + InputAlertText(event.previous) + ")";
        notice.strBody += '.';
        break;
    case ALERT_INPUT_LEFT:
        if (!bInput)
            break;
        // The state that ended is named, not the new one: the new one is either normal, which has
        // no word, or "BRAK" on an input that never had a probe.
        notice.strSummary = names.strName + " - " + InputName(names, event.nInput) +
                            ": koniec stanu " + InputAlertText(event.previous);
        notice.strBody = WhichInput(names, event.nInput) + " nie jest już w stanie " +
                         InputAlertText(event.previous) + ".";
        break;
    case ALERT_MEMORY_FULL:
        // nValue is in tenths of a percent: 905 stands for 90.5 %.
        notice.strSummary = names.strName + ": pamięć rejestracji zapełniona w " +
                            TenthsText(event.nValue, '.') + " %";
        notice.strBody = "Pamięć rejestracji koncentratora " + Who(names) + " jest zapełniona w " +
                         TenthsText(event.nValue, '.') + " %.";
        break;
    case ALERT_FILES_STOPPED:
        if (!bInput)
            break;
        notice.strSummary = names.strName + ": dane nie są zapisywane";
        notice.strBody = "Brak nowych rekordów w pliku \"" + PcFileName(names, event.nInput) + "\"";
        // nValue counts the file already named, hence the 1 taken off: 3 stopped files give "i w 2
        // innych", and a single one adds nothing.
        if (event.nValue > 1)
            notice.strBody += " i w " + std::to_string(event.nValue - 1) + " innych";
        notice.strBody += '.';
        break;
    case ALERT_FILES_RESUMED:
        if (!bInput)
            break;
        notice.strSummary = names.strName + ": zapis danych wznowiony";
        // Names the file that the stop notice named, though the event comes only when no file is
        // stopped any more.
        notice.strBody = "Plik \"" + PcFileName(names, event.nInput) + "\" znów otrzymuje rekordy.";
        break;
    }
    return notice;
}

const char* AlertLevelText(AlertLevel level) {
    switch (level) {
    case LEVEL_ALARM:
        return "alarm";
    case LEVEL_NO_COMMUNICATION:
        return "brak łączności";
    case LEVEL_WARNING:
        return "ostrzeżenie";
    // LEVEL_OK ends up here, as would a level added to the enum without a case of its own.
    default:
        return "wszystko w porządku";
    }
}

// The line breaks are part of the text, one count to a line. The counts are shown even when 0, so
// the tooltip keeps its five lines.
std::string AlertSummaryText(const AlertSummary& summary) {
    return std::string("Orvex: ") + AlertLevelText(summary.level) +
           "\nKoncentratory: " + std::to_string(summary.nConcentrators) +
           "\nBez łączności: " + std::to_string(summary.nNoCommunication) +
           "\nAlarmy: " + std::to_string(summary.nAlarms) +
           "\nOstrzeżenia: " + std::to_string(summary.nWarnings);
}
