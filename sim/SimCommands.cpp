/*
 * Turns text into simulator setups and actions, and simulator state back into text.
 * ParseCommandLine sorts options into one setup per concentrator, while CCommandInterpreter picks
 * the targets of an input line and passes the command to RunOn, which works on a concentrator
 * through its WithDevice and WithFaults callbacks. Both paths share the small parsers at the top
 * as well as ApplyProbeWords and ApplyFaultWords, so a setting means the same in either place. The
 * parsers return false on bad input, and errors go back to the caller as text.
 */
#include "SimCommands.h"

#include "protocol/ValueText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace {

// Shown for both --help and the help command. The ranges and defaults in it are typed by hand, as
// they are in the error messages below, so a changed limit has to be changed in the text too.
constexpr char USAGE[] = R"(Usage: orvex-sim [OPTION]...
Plays Orvex concentrators for the Orvex program, its tests and demonstrations. Each
concentrator answers on a pseudo-terminal of its own, and a symbolic link to that terminal
goes where --concentrator says; point the program's COMn-Device at it. Nothing is printed
on standard output unless asked for; problems go to standard error.

Concentrators. Each --concentrator starts one, and the options after it set it up; those
given before the first --concentrator apply to every concentrator.
  --concentrator PATH       play a concentrator, its terminal linked at PATH
  --firmware X.YY           firmware version, for example 1.13, 1.16, 1.19, 1.20 (default)
  --pressure-inputs N       inputs 0 to N-1 carry pressure probes (default 0; firmware
                            below 1.14 has none)
  --serial N                the concentrator's serial number (default 5001, 5002, ...)
  --period MINUTES          logging period, 1 to 120 (default 15)
  --memory-full MODE        overwrite (default) or block when the memory is full
  --mode INPUT,MODE         logging mode of an input: S (sample), R (range: lowest and
                            highest of the period) or A (average and spread)
  --alarm INPUT,C1,L1[,C2,L2]
                            alarm setpoints: a condition and a whole-unit limit each;
                            conditions: none, T (temperature above), t (below), H
                            (humidity above), h (below), P (pressure above), p (below)
  --alarm-output on|off     whether the alarm output is enabled (default off)
  --probe INPUT[,SETTING]...
                            set up the probe on an input (see PROBE SETTINGS)
  --clock "YYYY-MM-DD HH:MM[:SS]"
                            the concentrator's clock at the start (default: the PC's
                            local time)
  --fill N                  start with the records of the last N logging instants in
                            the memory
  --fault FAULT[,ARGUMENT]  a fault from the start (see FAULTS), for example silent,3

The whole simulator:
  --time-scale N            simulated time runs N times as fast as real time: clocks,
                            logging and drifting values follow it (default 1; 0 stops it)
  --trace                   print every request and reply on standard output
  -h, --help                show this text

Inputs are numbered 0 to 15, as on the line. Inputs 0 to 7 have a probe and 8 to 15 none,
until --probe says otherwise. Values drift like an indoor climate (about 21.5 °C, 45 %RH,
1013 hPa) unless they are fixed.

PROBE SETTINGS (words after the input, separated by commas on the command line and by
spaces on standard input):
  absent, present           no probe on the input, or a probe again
  short                     a short circuit on the input
  cal-error                 the probe reports a calibration error
  t-error                   temperature measurement error
  error                     humidity (or pressure) measurement error
  ok                        clear the short circuit and all errors
  serial=N                  the probe's serial number, 1 to 65535
  t=VALUE|drift             fix the temperature in °C (-102.4 to 102.3), or let it drift
  rh=VALUE|drift            fix the relative humidity in % (0 to 100), or let it drift
  p=VALUE|drift             fix the pressure in hPa, or let it drift
  decimals=N                decimals of a pressure probe, 0 to 3 (default 1); probes with
                            2 or 3 decimals are differential probes of a few hPa

FAULTS:
  silent N | silent TIME    no reply to the next N requests, or for a time (500ms, 10s, 2m)
  silent on|off             no reply at all, until switched off
  checksum N|on|off         broken checksums in the next N replies, or in every reply
  code N|on|off             a wrong (lower-case) code letter in replies
  check-word N|on|off       a bad check word in memory records (get_log_record)
  delay TIME                wait before every reply (200 is 200 ms; 0 ends it)
  pace on|off               send replies at the real 9600 baud, 1.04 ms a byte
  unplug sweep|memory [TIME]
                            pull the cable when the next request of a sweep over the
                            inputs (get_data) or of a memory download (get_log_record)
                            arrives, leaving it unanswered; with a time, plug in again
                            after it (on the command line: --fault unplug,memory,3s)
  clear                     end every fault

STANDARD INPUT. One command a line. A command goes to the first concentrator unless the
line starts with @N (the Nth concentrator, from 1), @NAME (the link's file name, such as
@COM2) or @all.
  state                     the concentrator's identity, clock, memory, faults and probes
  memory [SLOT]             a summary of the memory, or the record in a slot (0 to 907)
  probe INPUT SETTING...    change a probe (see PROBE SETTINGS)
  clock YYYY-MM-DD HH:MM[:SS] | clock now
                            set the clock (nothing is logged for the jump)
  period MINUTES            logging period
  memory-full overwrite|block
  mode INPUT S|R|A          logging mode of an input
  alarm INPUT C1 L1 [C2 L2] alarm setpoints of an input
  alarm-output on|off       enable or disable the alarm output
  firmware X.YY | pressure-inputs N | serial N
                            change the concentrator's identity
  fill N                    replace the memory by the records of the last N logging
                            instants
  erase                     erase the memory
  power-cycle               restart the concentrator: settings not stored by save_settings
                            are lost; clock and memory stay
  fault FAULT [ARGUMENT]    inject a fault (see FAULTS)
  unplug [TIME]             close the terminal and remove the link, as if the cable were
                            pulled; with a time, plug in again after it
  replug                    plug in again: a new terminal behind the same link. For
                            another concentrator behind the same port (adapters that
                            swapped their names), give it another serial number while
                            it is unplugged: unplug, serial 5099, replug
  list                      the concentrators and their terminals
  time-scale N              change the pace of simulated time
  skip TIME                 move simulated time forward at once (10m, 2h, 3d); the
                            memory logs the instants passed
  trace on|off              print every request and reply on standard output
  help                      show this text
  quit                      stop serving, remove the links and end
Times: a number with ms, s, m, h or d (seconds when the unit is left out, except for
delay).

Example: a concentrator with two pressure probes whose memory fills in minutes:
  orvex-sim --time-scale 600 --concentrator /tmp/orvex-demo/COM1 --pressure-inputs 2
)";

// Empty words in the middle are kept, but one after a final separator is not: "3,R," gives "3" and
// "R". An empty text gives no words at all, so callers check the count before they use words[0].
std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> words;
    std::string word;
    std::istringstream in(text);
    while (std::getline(in, word, separator))
        words.push_back(word);
    return words;
}

// Splits at runs of white space, so unlike SplitOn it never yields an empty word.
std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Accepts a decimal number that fills the text up to its end and lies within nMin to nMax. nValue
// is written only on success, so callers can pass a setting directly and keep its old value on bad
// input. The limits must fit an int, because the result is narrowed after the range check.
bool ParseInteger(const std::string& text, long nMin, long nMax, int& nValue) {
    if (text.empty())
        return false;
    errno = 0;
    char* pEnd = nullptr;
    const long n = std::strtol(text.c_str(), &pEnd, 10);
    // strtol reports overflow through errno, which is why errno is cleared before the call. A pEnd
    // short of the terminator means trailing characters, as in "12x", or no number at all.
    if (errno != 0 || *pEnd != '\0' || n < nMin || n > nMax)
        return false;
    nValue = static_cast<int>(n);
    return true;
}

bool ParseReal(const std::string& text, double dMin, double dMax, double& dValue) {
    if (text.empty())
        return false;
    errno = 0;
    char* pEnd = nullptr;
    const double d = std::strtod(text.c_str(), &pEnd);
    // strtod also reads "inf" and "nan". The finite test is needed for the latter: both range
    // comparisons are false for a NaN, so it would pass them.
    if (errno != 0 || *pEnd != '\0' || !std::isfinite(d) || d < dMin || d > dMax)
        return false;
    dValue = d;
    return true;
}

// Only the exact lower-case words count; bOn stays as it was for any other text.
bool ParseOnOff(const std::string& text, bool& bOn) {
    if (text != "on" && text != "off")
        return false;
    bOn = text == "on";
    return true;
}

// "500ms", "10s", "2m", "1.5h", "3d"; a bare number counts in nDefaultUnit milliseconds.
bool ParseDuration(const std::string& text, double dDefaultUnit, std::int64_t& nMillis) {
    // The unit table is searched in order, and the first unit that fits wins. Example: "1.5h"
    // leaves the number 1.5 and the unit 3600000, which gives 5400000 ms. Text without a unit
    // keeps dDefaultUnit, so "200" is 200 ms for a default of 1 and 200 s for a default of 1000.
    static const struct {
        const char* pszUnit;
        double dMillis;
    } UNITS[] = {{"ms", 1}, {"s", 1000}, {"m", 60000}, {"h", 3600000}, {"d", 86400000}};
    std::string number = text;
    double dUnit = dDefaultUnit;
    for (const auto& unit : UNITS) {
        const std::string suffix = unit.pszUnit;
        // Something must stand before the unit, so a bare "s" is no duration. The character before
        // it must not be a letter, so that the "s" of "ms" is not taken for seconds. Text that
        // fits no unit stays whole and fails in ParseReal.
        if (text.size() > suffix.size() && text.ends_with(suffix) &&
            !std::isalpha(static_cast<unsigned char>(text[text.size() - suffix.size() - 1]))) {
            number = text.substr(0, text.size() - suffix.size());
            dUnit = unit.dMillis;
            break;
        }
    }
    double d;
    if (!ParseReal(number, 0, 1e12, d))
        return false;
    nMillis = static_cast<std::int64_t>(std::llround(d * dUnit));
    return true;
}

// Tells a time from a count by the last character: "10s" has a unit, "10" has none. "on" and "off"
// end in a letter as well, so a caller that accepts them has to rule them out itself.
bool HasUnit(const std::string& text) {
    return !text.empty() && std::isalpha(static_cast<unsigned char>(text.back()));
}

bool ParseFirmware(const std::string& text, int& nMajor, int& nMinor) {
    // One digit, a point and two digits: the program reads them at fixed places of get_id.
    if (text.size() != 4 || text[1] != '.' || !std::isdigit(static_cast<unsigned char>(text[0])) ||
        !std::isdigit(static_cast<unsigned char>(text[2])) ||
        !std::isdigit(static_cast<unsigned char>(text[3])))
        return false;
    // The minor version is a two-digit number, not a fraction: "1.20" gives 1 and 20, "1.05" gives
    // 1 and 5.
    nMajor = text[0] - '0';
    nMinor = (text[2] - '0') * 10 + (text[3] - '0');
    return true;
}

// Unlike the plain parsers, this one fills in strError itself, so callers can return at once
// without wording a message.
bool ParseInputNumber(const std::string& text, int& nInput, std::string& strError) {
    if (ParseInteger(text, 0, INPUT_COUNT - 1, nInput))
        return true;
    strError = "'" + text + "' is not an input: inputs are 0 to 15";
    return false;
}

// The row in NAMES is the mode number that is stored: S is 0, R is 1 and A is 2. Either the letter
// or the three-letter name is accepted, in upper case only.
bool ParseModeWord(const std::string& text, int& nMode) {
    static const char* const NAMES[][2] = {{"S", "SMP"}, {"R", "RNG"}, {"A", "AVG"}};
    for (int m = 0; m < 3; ++m) {
        if (text == NAMES[m][0] || text == NAMES[m][1]) {
            nMode = m;
            return true;
        }
    }
    return false;
}

// The condition number is the index into ALARM_CONDITION_LETTERS, with 0 for no alarm. The case of
// the letter matters, since T and t are opposite conditions. "-" is accepted because
// FormatSetpoint prints it for an unset alarm.
bool ParseConditionWord(const std::string& text, int& nCondition) {
    if (text == "none" || text == "-") {
        nCondition = 0;
        return true;
    }
    if (text.size() != 1)
        return false;
    for (int c = 1; c < ALARM_CONDITIONS; ++c) {
        if (text[0] == ALARM_CONDITION_LETTERS[c]) {
            nCondition = c;
            return true;
        }
    }
    return false;
}

// INPUT C1 L1 [C2 L2] from words[first] on.
bool ParseAlarmWords(const std::vector<std::string>& words, std::size_t first, int& nInput,
                     AlarmSetpoint (&setpoints)[2], bool& bSecond, std::string& strError) {
    // The size is unsigned, so first must not lie beyond the end of words. The callers pass 0 for
    // an option value and 1 for a command line whose first word is the command. Three words mean
    // one setpoint, five mean two.
    const std::size_t n = words.size() - first;
    if (n != 3 && n != 5) {
        strError = "an alarm takes an input, a condition and a limit, and optionally a second "
                   "condition and limit";
        return false;
    }
    if (!ParseInputNumber(words[first], nInput, strError))
        return false;
    bSecond = n == 5;
    // Setpoint i takes its condition from first + 1 + 2i and its limit from the word after it, so
    // with first at 1 the second setpoint reads words 4 and 5. A limit is required even with the
    // condition "none". On failure the first setpoint may already be filled in, so callers use the
    // results only on success.
    for (std::size_t i = 0; i < (bSecond ? 2u : 1u); ++i) {
        const std::string& cond = words[first + 1 + 2 * i];
        const std::string& limit = words[first + 2 + 2 * i];
        if (!ParseConditionWord(cond, setpoints[i].nCondition)) {
            strError = "'" + cond + "' is not an alarm condition: none, T, t, H, h, P or p";
            return false;
        }
        if (!ParseInteger(limit, ALARM_MIN_LIMIT, ALARM_MAX_LIMIT, setpoints[i].nLimit)) {
            strError = "'" + limit + "' is not an alarm limit: a whole number from -999 to 1999";
            return false;
        }
    }
    return true;
}

// "YYYY-MM-DD HH:MM[:SS]" (or with 'T' between date and time) to calendar seconds.
bool ParseClock(const std::string& text, std::int64_t& nClock, std::string& strError) {
    // sscanf counts the fields it could fill: six for a time without seconds, seven with them. The
    // %c at the end catches a character after the seconds, which makes eight fields and is refused
    // below.
    DeviceDate d;
    char sep = 0;
    char tail = 0;
    int nFields = std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d%c", &d.year, &d.month, &d.day, &sep,
                              &d.hour, &d.minute, &d.second, &tail);
    // With six fields sscanf never reached the seconds, so they are set here before the date is
    // checked and converted.
    if (nFields == 6)
        d.second = 0;
    // The separator is read with %c, which takes any character, so it has to be compared here. The
    // calendar check comes before CalendarSeconds, which therefore gets only dates that passed it.
    if ((nFields != 6 && nFields != 7) || (sep != ' ' && sep != 'T') || !IsValidCalendarDate(d)) {
        strError = "'" + text + "' is not a clock setting: YYYY-MM-DD HH:MM[:SS], years " +
                   std::to_string(LOG_FIRST_YEAR) + " to " + std::to_string(LOG_LAST_YEAR);
        return false;
    }
    nClock = CalendarSeconds(d);
    return true;
}

// Maps the three ways to give a count onto one number: "on" is FAULT_ALWAYS, "off" is 0, and
// digits stand for themselves. "off" and "0" therefore do the same.
bool ParseFaultCount(const std::string& text, int& nCount) {
    bool bOn;
    if (ParseOnOff(text, bOn)) {
        nCount = bOn ? FAULT_ALWAYS : 0;
        return true;
    }
    return ParseInteger(text, 0, 1000000000, nCount);
}

// Writes a clock value in the form that ParseClock reads, always with seconds.
std::string FormatClock(std::int64_t nClock) {
    const DeviceDate d = CalendarDate(nClock);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day,
                  d.hour, d.minute, d.second);
    return text;
}

// Gives the condition letter and the limit, for example "T 30", or "-" when no condition is set;
// the limit is then left out, as it has no effect on the text.
std::string FormatSetpoint(const AlarmSetpoint& a) {
    if (a.nCondition == 0)
        return "-";
    return std::string(1, ALARM_CONDITION_LETTERS[a.nCondition]) + " " + std::to_string(a.nLimit);
}

// ModeName can return null, which must not reach the %s of the snprintf calls that use this label.
const char* ModeLabel(int nMode) {
    const char* pszName = ModeName(nMode);
    return pszName ? pszName : "?";
}

// A short circuit is tested first, because a short-circuited probe does not answer either and
// would otherwise be listed as absent. For a probe that answers, the alarm and the errors are
// joined with commas, for example "ALARM,t-error", and "ok" is left for none of them.
std::string ProbeState(const CDeviceModel& model, int k, const ProbeSample& s) {
    if (s.bShortCircuit)
        return "short circuit";
    if (!s.bPresent)
        return "absent";
    std::string state;
    auto add = [&state](const char* psz) {
        state += state.empty() ? "" : ",";
        state += psz;
    };
    if (model.InAlarm(k, s))
        add("ALARM");
    if (s.bCalibrationError)
        add("cal-error");
    if (s.bTemperatureError)
        add("t-error");
    if (s.bFirstError)
        add("error");
    return state.empty() ? "ok" : state;
}

std::string DescribeMemory(const CDeviceModel& model) {
    char text[160];
    std::snprintf(text, sizeof text, "memory %d of %d records, next slot %d, %s when full%s",
                  model.RecordCount(), LOG_MEMORY_RECORDS, model.WriteIndex(),
                  model.Settings().bOverwrite ? "overwrite" : "block",
                  model.MemoryFull() ? " (full)" : "");
    return text;
}

std::string DescribeSlot(CDeviceModel& model, int nSlot) {
    const LogRecord& r = model.Slot(nSlot);
    std::string out = "slot " + std::to_string(nSlot) + ": ";
    // An unused slot ends here, so the date and the entries are read only from a valid record.
    if (!r.valid)
        return out + "empty\n";
    char line[200];
    std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d\n", r.year, r.month, r.day, r.hour,
                  r.minute);
    out += line;
    for (int k = 0; k < INPUT_COUNT; ++k) {
        const LogEntry& e = r.entries[k];
        if (!e.present) {
            std::snprintf(line, sizeof line, "  %2d  %-4s absent\n", k, ModeLabel(e.mode));
        } else if (e.kind == KIND_PRESSURE) {
            // The record holds the number of decimals as two format flags; it is needed to put the
            // point back into the whole numbers p1 and p2.
            const int nDecimals = PressureDecimals(e.formatA, e.formatB);
            // The strings from ScaledText are temporaries that live until the end of this
            // statement. Their c_str() pointers are good inside the call but must not be kept in
            // variables before it. The same holds for TenthsText below.
            std::snprintf(line, sizeof line, "  %2d  %-4s serial %-5d  P %s / %s\n", k,
                          ModeLabel(e.mode), e.serial,
                          e.pValid ? ScaledText(e.p1, nDecimals, '.').c_str() : "invalid",
                          e.pValid ? ScaledText(e.p2, nDecimals, '.').c_str() : "invalid");
        } else {
            std::snprintf(line, sizeof line, "  %2d  %-4s serial %-5d  T %s / %s  RH %s / %s\n", k,
                          ModeLabel(e.mode), e.serial,
                          e.tValid ? TenthsText(e.t1, '.').c_str() : "invalid",
                          e.tValid ? TenthsText(e.t2, '.').c_str() : "invalid",
                          e.rhValid ? TenthsText(e.rh1, '.').c_str() : "invalid",
                          e.rhValid ? TenthsText(e.rh2, '.').c_str() : "invalid");
        }
        out += line;
    }
    return out;
}

std::string DescribeMemorySummary(CDeviceModel& model) {
    std::string out = DescribeMemory(model) + "\n";
    // With no records neither the oldest nor the newest slot would hold a date, so only the
    // summary line is given.
    if (model.RecordCount() == 0)
        return out;
    // The oldest record sits at the write index once the ring has wrapped, else at 0.
    const int nOldest = model.MemoryFull() ? model.WriteIndex() : 0;
    // The newest record is one slot before the write index. Adding the ring size first keeps the
    // sum from going below zero: with 908 slots, write index 0 gives 907, and write index 5 gives
    // 912 % 908 = 4.
    const int nNewest = (model.WriteIndex() + LOG_MEMORY_RECORDS - 1) % LOG_MEMORY_RECORDS;
    auto date = [&model](int nSlot) {
        const LogRecord& r = model.Slot(nSlot);
        char text[40];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", r.year, r.month, r.day, r.hour,
                      r.minute);
        return std::string(text);
    };
    out += "  oldest: slot " + std::to_string(nOldest) + ", " + date(nOldest) +
           "\n  newest: slot " + std::to_string(nNewest) + ", " + date(nNewest) + "\n";
    return out;
}

// Applies one per-concentrator option of the command line to a setup.
bool ApplySetupOption(const std::string& name, const std::string& value, ConcentratorSetup& setup,
                      std::string& strError) {
    // Each branch returns true once its value is stored. A branch that fails leaves its message in
    // strError, its own or that of a helper, and drops through to the single return false at the
    // end.
    DeviceConfig& config = setup.config;
    // Used only by the options with several parts: mode, alarm, probe and fault. The others read
    // value as a whole.
    const std::vector<std::string> words = SplitOn(value, ',');
    if (name == "firmware") {
        // The parser writes straight into the setup. That is sound because it changes its outputs
        // only on success, and the same goes for the integer and on/off options below.
        if (ParseFirmware(value, config.nMajor, config.nMinor))
            return true;
        strError = "'" + value + "' is not a firmware version: X.YY, for example 1.20";
    } else if (name == "pressure-inputs") {
        if (ParseInteger(value, 0, INPUT_COUNT, config.nPressureInputs))
            return true;
        strError = "'" + value + "' is not a number of pressure inputs: 0 to 16";
    } else if (name == "serial") {
        if (ParseInteger(value, 1, 999999, config.nSerial))
            return true;
        strError = "'" + value + "' is not a serial number: 1 to 999999";
    } else if (name == "period") {
        if (ParseInteger(value, MIN_LOG_PERIOD, MAX_LOG_PERIOD, config.settings.nPeriod))
            return true;
        strError = "'" + value + "' is not a logging period: 1 to 120 minutes";
    } else if (name == "memory-full") {
        if (value == "overwrite" || value == "block") {
            config.settings.bOverwrite = value == "overwrite";
            return true;
        }
        strError = "'" + value + "' is not a memory-full mode: overwrite or block";
    } else if (name == "mode") {
        int k, nMode;
        if (words.size() != 2) {
            strError = "--mode takes INPUT,MODE, for example 3,R";
        } else if (ParseInputNumber(words[0], k, strError)) {
            if (ParseModeWord(words[1], nMode)) {
                config.settings.modes[k] = nMode;
                return true;
            }
            strError = "'" + words[1] + "' is not a logging mode: S, R or A";
        }
    } else if (name == "alarm") {
        int k;
        bool bSecond;
        AlarmSetpoint setpoints[2] = {};
        if (ParseAlarmWords(words, 0, k, setpoints, bSecond, strError)) {
            // Without a second condition on the command line, the second setpoint keeps what it
            // had, for example from an option given before the first --concentrator.
            config.settings.alarms[k][0] = setpoints[0];
            if (bSecond)
                config.settings.alarms[k][1] = setpoints[1];
            return true;
        }
    } else if (name == "alarm-output") {
        if (ParseOnOff(value, config.settings.bAlarmOutput))
            return true;
        strError = "'" + value + "' is not on or off";
    } else if (name == "probe") {
        int k;
        // The settings start at word 1, after the input number. An input without settings is
        // accepted and changes nothing.
        if (!words.empty() && ParseInputNumber(words[0], k, strError))
            return ApplyProbeWords(words, 1, config.probes[k], strError);
        // Only an empty value still needs a message here; for a bad input number ParseInputNumber
        // has already written one that must not be replaced.
        if (words.empty())
            strError = "--probe takes INPUT[,SETTING]...";
    } else if (name == "clock") {
        std::int64_t nClock;
        if (ParseClock(value, nClock, strError)) {
            setup.clock = nClock;
            return true;
        }
    } else if (name == "fill") {
        if (ParseInteger(value, 0, 100000000, setup.nFill))
            return true;
        strError = "'" + value + "' is not a number of records";
    } else if (name == "fault") {
        // The fault is tried on a throwaway plan, so that mistakes show up while the command line
        // is read. The words are kept instead of the plan, because a timed silence is turned into
        // a fixed end time when it is applied, and that time would already be running from here.
        CFaultPlan check;
        if (ApplyFaultWords(words, 0, check, strError)) {
            setup.faults.push_back(words);
            return true;
        }
    }
    return false;
}

// The options that take a value; --help and --trace take none.
const char* const VALUE_OPTIONS[] = {
    "concentrator", "time-scale", "firmware", "pressure-inputs", "serial", "period",
    "memory-full",  "mode",       "alarm",    "alarm-output",    "probe",  "clock",
    "fill",         "fault"};

// Builds the setup that options and concentrators start from: the upper half of the inputs, 8 to
// 15, has no probe, and the rest keeps the defaults of its types.
ConcentratorSetup DefaultSetup() {
    ConcentratorSetup setup;
    for (int k = INPUT_COUNT / 2; k < INPUT_COUNT; ++k)
        setup.config.probes[k].bPresent = false;
    return setup;
}

} // namespace

const char* UsageText() {
    return USAGE;
}

bool ApplyProbeWords(const std::vector<std::string>& words, std::size_t first, ProbeSettings& probe,
                     std::string& strError) {
    // The words are applied to a copy that replaces the probe only after the last one was
    // accepted. With "t=25 foo" the temperature therefore stays as it was. Words work from left to
    // right, so "short ok" ends without a short circuit and "ok short" with one.
    ProbeSettings changed = probe;
    for (std::size_t i = first; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::size_t eq = word.find('=');
        // Without an equals sign, find gives npos and substr returns the whole word as the key.
        // The tests on eq below then keep a bare "serial" or "t" from being read as a setting with
        // an empty value.
        const std::string key = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
        double d;
        // The plain words are compared whole, not by key, so "absent=1" matches none of them and
        // is refused at the end.
        if (word == "absent") {
            changed.bPresent = false;
        } else if (word == "present") {
            changed.bPresent = true;
        } else if (word == "short") {
            changed.bShortCircuit = true;
        } else if (word == "cal-error") {
            changed.bCalibrationError = true;
        } else if (word == "t-error") {
            changed.bTemperatureError = true;
        } else if (word == "error") {
            changed.bFirstError = true;
        } else if (word == "ok") {
            // Clears the four faults only: a probe that is absent stays absent, and fixed values
            // stay fixed.
            changed.bShortCircuit = changed.bCalibrationError = false;
            changed.bTemperatureError = changed.bFirstError = false;
        } else if (key == "serial" && eq != std::string::npos) {
            if (!ParseInteger(value, 1, 65535, changed.nSerial)) {
                strError = "'" + value + "' is not a probe serial number: 1 to 65535";
                return false;
            }
        } else if (key == "decimals" && eq != std::string::npos) {
            if (!ParseInteger(value, 0, 3, changed.nDecimals)) {
                strError = "'" + value + "' is not a number of decimals: 0 to 3";
                return false;
            }
        } else if ((key == "t" || key == "rh" || key == "p") && eq != std::string::npos) {
            if (value == "drift") {
                if (key == "t")
                    changed.fixedT.reset();
                else if (key == "rh")
                    changed.fixedRh.reset();
                else
                    changed.fixedP.reset();
            } else if (key == "t" && ParseReal(value, PROBE_MIN_T / 10.0, PROBE_MAX_T / 10.0, d)) {
                // Stored in tenths: 21.5 becomes 215. The product can land just below a whole
                // number, and a plain cast would then lose a tenth, so it is rounded.
                changed.fixedT = static_cast<int>(std::lround(d * 10));
            } else if (key == "rh" && ParseReal(value, 0, 100, d)) {
                changed.fixedRh = static_cast<int>(std::lround(d * 10));
            } else if (key == "p" && ParseReal(value, -32768, 32767, d)) {
                // Kept in its unit and not scaled yet, because the decimals may still change, even
                // by a later word of the same line, as in "p=2.345 decimals=3".
                changed.fixedP = d;
            } else {
                strError = "'" + word +
                           "' is not a value: t from -102.4 to 102.3 °C, rh from "
                           "0 to 100 %, p in hPa, or drift";
                return false;
            }
        } else {
            strError = "'" + word + "' is not a probe setting (see orvex-sim --help)";
            return false;
        }
    }
    probe = changed;
    return true;
}

bool ApplyFaultWords(const std::vector<std::string>& words, std::size_t first, CFaultPlan& faults,
                     std::string& strError) {
    // The smaller of the two is subtracted, so that a first beyond the end gives 0 and not a huge
    // unsigned number. n counts the fault's name and its arguments; words are read only as far as
    // n allows.
    const std::size_t n = words.size() - std::min(first, words.size());
    const std::string fault = n > 0 ? words[first] : "";
    const std::string argument = n > 1 ? words[first + 1] : "";
    if (fault == "clear" && n == 1) {
        faults.Clear();
        return true;
    }
    if (fault == "unplug" && (n == 2 || n == 3)) {
        std::optional<std::chrono::milliseconds> replugAfter;
        std::int64_t nMillis;
        if (n == 3) {
            // A bare number counts in seconds here, so "3" and "3s" both give 3000 ms. Without a
            // third word replugAfter stays empty and no time for plugging in again is passed on.
            if (!ParseDuration(words[first + 2], 1000, nMillis)) {
                strError = "'" + words[first + 2] + "' is not a time, for example 3s";
                return false;
            }
            replugAfter = std::chrono::milliseconds(nMillis);
        }
        if (argument == "sweep" || argument == "memory") {
            // The string lists the request codes that trigger the unplugging. A sweep can use
            // either of two, one for humidity and one for pressure inputs, so both are in it.
            const std::string codes =
                argument == "sweep" ? std::string{CMD_GET_DATA_HUMIDITY, CMD_GET_DATA_PRESSURE}
                                    : std::string{CMD_GET_LOG_RECORD};
            faults.UnplugAt(codes, replugAfter);
            return true;
        }
        strError = "'" + argument + "' is not a kind of request to unplug at: sweep or memory";
        return false;
    }
    if (n != 2) {
        strError = fault.empty() ? "a fault needs a name (see orvex-sim --help)"
                                 : "the fault '" + fault + "' takes one argument";
        return false;
    }
    int nCount;
    std::int64_t nMillis;
    bool bOn;
    if (fault == "silent") {
        // One argument has three readings: "10s" is a time, "10" a number of requests, and on or
        // off a switch. The two switch words end in a letter like a time, so they are sent on to
        // ParseFaultCount. Text such as "5x" fails both ways and ends in the message at the
        // bottom.
        if (HasUnit(argument) && argument != "on" && argument != "off" &&
            ParseDuration(argument, 1000, nMillis)) {
            // The end is a fixed moment on the fault plan's own clock, so neither the time scale
            // nor a skip of the simulated time line changes how long the silence lasts.
            faults.SilenceUntil(CFaultPlan::Clock::now() + std::chrono::milliseconds(nMillis));
            return true;
        }
        if (ParseFaultCount(argument, nCount)) {
            faults.SilenceRequests(nCount);
            // Silence by count and silence by time are set separately. "silent off" and "silent 0"
            // have to end both, while another count leaves a running timed silence alone.
            if (nCount == 0)
                faults.SilenceUntil({});
            return true;
        }
    } else if (fault == "checksum" || fault == "code" || fault == "check-word") {
        if (ParseFaultCount(argument, nCount)) {
            if (fault == "checksum")
                faults.SetBrokenChecksums(nCount);
            else if (fault == "code")
                faults.SetWrongCodes(nCount);
            else
                faults.SetBadCheckWords(nCount);
            return true;
        }
    } else if (fault == "delay") {
        // A bare number is in milliseconds here, unlike the other durations. For "off" the parser
        // is not called and nMillis has no value, which is why the next line tests for the word
        // again before using it.
        if (argument == "off" || ParseDuration(argument, 1, nMillis)) {
            faults.SetDelay(std::chrono::milliseconds(argument == "off" ? 0 : nMillis));
            return true;
        }
    } else if (fault == "pace") {
        if (ParseOnOff(argument, bOn)) {
            faults.SetPacing(bOn);
            return true;
        }
    } else {
        // An unknown name gets its own message and returns here. A known fault with a bad argument
        // leaves the chain instead and gets the message below.
        strError = "'" + fault +
                   "' is not a fault: silent, checksum, code, check-word, delay, "
                   "pace, unplug or clear";
        return false;
    }
    strError = "'" + argument + "' does not fit the fault '" + fault + "' (see orvex-sim --help)";
    return false;
}

// Reads the options in order and returns what it understood. A mistake adds a line to errors and
// reading goes on, so one run reports several mistakes; the scenario is returned even then, and
// the caller has to look at errors before using it. Neither --help nor --trace ends the reading.
Scenario ParseCommandLine(int argc, const char* const* argv, std::vector<std::string>& errors) {
    Scenario scenario;
    ConcentratorSetup defaults = DefaultSetup();
    // Options before the first --concentrator go to the defaults; later ones to the last.
    auto current = [&]() -> ConcentratorSetup& {
        // Looked up anew for each option, because adding a concentrator can move the vector's
        // elements and would leave a stored reference dangling.
        return scenario.concentrators.empty() ? defaults : scenario.concentrators.back();
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            scenario.bHelp = true;
            continue;
        }
        if (arg == "--trace") {
            scenario.bTrace = true;
            continue;
        }
        // A bare "--" has no name to look up and is refused together with words that do not start
        // with two dashes.
        if (!arg.starts_with("--") || arg.size() == 2) {
            errors.push_back("'" + arg + "' is not an option (options start with --)");
            continue;
        }
        // Both "--period 5" and "--period=5" are understood. In the second the sign is at index 8,
        // so the name is the 6 characters from index 2. Only the first sign splits, so
        // "--probe=3,t=21" keeps the value "3,t=21".
        const std::size_t eq = arg.find('=');
        const std::string name =
            arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        // Names have to be in VALUE_OPTIONS to get past this point. An option added to
        // ApplySetupOption must be listed there too, and one listed without a branch there would
        // fail with an empty message.
        if (std::find(std::begin(VALUE_OPTIONS), std::end(VALUE_OPTIONS), name) ==
            std::end(VALUE_OPTIONS)) {
            errors.push_back("unknown option --" + name + " (see orvex-sim --help)");
            continue;
        }
        // An option's value never starts with "--": that is the next option.
        std::string value;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--")) {
            // Taking the value advances i, so that the loop does not read it again as an option.
            value = argv[++i];
        } else {
            errors.push_back("the option --" + name + " needs a value");
            continue;
        }

        std::string strError;
        if (name == "concentrator") {
            if (value.empty()) {
                errors.push_back("--concentrator needs the path of its link");
                continue;
            }
            // The new concentrator starts as a copy of the defaults, which no longer change from
            // here on. With "--period 5 --concentrator A --concentrator B --period 10", A logs
            // every 5 minutes and B every 10.
            scenario.concentrators.push_back(defaults);
            scenario.concentrators.back().strLinkPath = value;
        } else if (name == "time-scale") {
            if (!ParseReal(value, 0, 1e6, scenario.dTimeScale))
                errors.push_back("'" + value + "' is not a time scale: 0 to 1000000");
        } else if (!ApplySetupOption(name, value, current(), strError)) {
            errors.push_back(strError);
        }
    }
    // Checked after the loop, since firmware and pressure inputs can come in either order and from
    // the defaults. The version is compared as one number: 1.13 gives 113 and is below 114, 1.14
    // is not. The count is then set to 0 so that the setup agrees with its firmware.
    for (ConcentratorSetup& setup : scenario.concentrators) {
        DeviceConfig& config = setup.config;
        if (config.nPressureInputs > 0 && config.nMajor * 100 + config.nMinor < 114) {
            errors.push_back(setup.strLinkPath + ": firmware below 1.14 has no pressure inputs");
            config.nPressureInputs = 0;
        }
    }
    return scenario;
}

// Builds the text of the state command. The terminal path and the faults are fetched before
// WithDevice is entered, so the two kinds of access are not nested. The table is then made within
// one callback at a single moment nNow, so its clock and readings belong together.
std::string DescribeState(CConcentratorSim& sim) {
    const std::string strSlave = sim.SlavePath();
    const std::string strFaults = sim.WithFaults(
        [](CFaultPlan& faults) { return faults.Describe(CFaultPlan::Clock::now()); });
    return sim.WithDevice([&](CDeviceModel& model, SimMillis nNow) {
        const DeviceSettings& settings = model.Settings();
        std::string out = sim.Name() + ": " + sim.LinkPath() + " -> " +
                          (strSlave.empty() ? "(unplugged)" : strSlave) + "\n";
        char line[256];
        std::snprintf(line, sizeof line,
                      "  firmware %d.%02d, concentrator serial %d, pressure inputs %d\n",
                      model.Major(), model.Minor(), model.Serial(), model.PressureInputs());
        out += line;
        std::snprintf(line, sizeof line, "  clock %s, logging every %d min\n",
                      FormatClock(model.Clock(nNow)).c_str(), settings.nPeriod);
        out += line;
        out += "  " + DescribeMemory(model) + "\n";
        // Whether the output is on is asked only when it is enabled; otherwise the line just says
        // "disabled".
        out += std::string("  alarm output ") +
               (settings.bAlarmOutput ? (model.AlarmOutputOn(nNow) ? "enabled, on" : "enabled, off")
                                      : "disabled") +
               "; settings " +
               (model.HasUnsavedSettings() ? "changed since the last save_settings" : "saved") +
               "\n";
        out += "  faults: " + strFaults + "\n";
        out += "  in  kind  serial  state            T °C   RH %   pressure  mode  alarm 1  "
               "alarm 2\n";
        for (int k = 0; k < INPUT_COUNT; ++k) {
            // One sample serves the whole row, so the alarm and errors in the state column are
            // judged from the same values that are printed beside it.
            const ProbeSample s = model.Reading(k, nNow);
            const bool bPressure = model.IsPressureInput(k);
            // An input without an answering probe leaves its value columns blank. Otherwise either
            // the two climate columns or the pressure column is filled, depending on the kind of
            // input.
            const std::string t = s.bPresent && !bPressure ? TenthsText(s.t, '.') : "";
            const std::string rh = s.bPresent && !bPressure ? TenthsText(s.rh, '.') : "";
            const std::string p = s.bPresent && bPressure ? ScaledText(s.p, s.nDecimals, '.') : "";
            const std::string serial = s.bPresent ? std::to_string(s.nSerial) : "-";
            // An input with a single alarm shows a blank here, which differs from the "-" of a
            // second alarm that exists but is not set.
            const std::string second =
                model.HasSingleAlarm(k) ? "" : FormatSetpoint(settings.alarms[k][1]);
            std::snprintf(line, sizeof line,
                          "  %2d  %-4s  %-6s  %-15s %6s %6s %10s  %-4s  %-7s  %s\n", k,
                          bPressure ? "P" : "RH/T", serial.c_str(), ProbeState(model, k, s).c_str(),
                          t.c_str(), rh.c_str(), p.c_str(), ModeLabel(settings.modes[k]),
                          FormatSetpoint(settings.alarms[k][0]).c_str(), second.c_str());
            out += line;
        }
        return out;
    });
}

// Runs one line and returns false only for quit or exit. A failed command still returns true and
// leaves its message in strError, so the caller must look at that and not at the result to learn
// whether it worked.
bool CCommandInterpreter::Execute(const std::string& strLine, std::string& strOut,
                                  std::string& strError) {
    std::vector<std::string> words = SplitWords(strLine);
    // Blank lines and lines starting with # do nothing.
    if (words.empty() || words[0].starts_with("#"))
        return true;

    const auto& all = m_sim.Concentrators();
    std::vector<CConcentratorSim*> targets;
    if (words[0].starts_with("@")) {
        const std::string selector = words[0].substr(1);
        int n;
        for (std::size_t i = 0; i < all.size(); ++i) {
            // A concentrator is chosen by "all", by its name or by its position from 1. It is
            // added once at most, but different ones can match the same word: "@2" takes the
            // second and also one whose name is "2". ParseInteger has to come before the
            // comparison, as it sets n; a number outside the list matches no position.
            if (selector == "all" || selector == all[i]->Name() ||
                (ParseInteger(selector, 1, static_cast<long>(all.size()), n) &&
                 static_cast<std::size_t>(n) == i + 1))
                targets.push_back(all[i].get());
        }
        if (targets.empty()) {
            strError = "no concentrator '" + selector + "' (see list)\n";
            return true;
        }
        // With the selector gone, the command is the first word, as it is on a line without one.
        words.erase(words.begin());
        if (words.empty()) {
            strError = "a command must follow " + selector + "\n";
            return true;
        }
    } else if (!all.empty()) {
        // A line without a selector goes to the first concentrator. With none running, targets
        // stays empty, which is no error yet, because the commands for the whole simulator do not
        // need one.
        targets.push_back(all.front().get());
    }

    const std::string& command = words[0];
    bool bOn;
    std::int64_t nMillis;
    double d;
    // The commands from here to trace are handled before targets is looked at. They work without a
    // concentrator, and a valid selector in front of them makes no difference.
    if (command == "quit" || command == "exit") {
        return false;
    } else if (command == "help") {
        strOut += UsageText();
    } else if (command == "list") {
        for (std::size_t i = 0; i < all.size(); ++i) {
            const std::string strSlave = all[i]->SlavePath();
            strOut += "@" + std::to_string(i + 1) + " " + all[i]->Name() + ": " +
                      all[i]->LinkPath() + " -> " + (strSlave.empty() ? "(unplugged)" : strSlave) +
                      "\n";
        }
    } else if (command == "time-scale") {
        if (words.size() == 2 && ParseReal(words[1], 0, 1e6, d))
            m_sim.Clock().SetScale(d);
        else
            strError = "time-scale takes a number from 0 to 1000000\n";
    } else if (command == "skip") {
        // A bare number counts in seconds; "90m" moves the time line by 5400000 ms. The shared
        // clock is moved, so the skip applies to the concentrators together.
        if (words.size() == 2 && ParseDuration(words[1], 1000, nMillis))
            m_sim.Clock().Skip(nMillis);
        else
            strError = "skip takes a time, for example 90m or 2h\n";
    } else if (command == "trace") {
        if (words.size() == 2 && ParseOnOff(words[1], bOn))
            m_sim.SetTrace(bOn);
        else
            strError = "trace takes on or off\n";
    } else if (targets.empty()) {
        strError = "no concentrator is running\n";
    } else {
        // A failure on one concentrator does not keep the command from the others, and each
        // message names its concentrator when there are several. An unknown command would fail the
        // same way on each, so it is reported once. That is recognised by the start of the
        // message, which must stay as RunOn writes it.
        for (CConcentratorSim* pSim : targets) {
            std::string strOne;
            if (!RunOn(*pSim, words, strOut, strOne)) {
                strError += (targets.size() > 1 ? pSim->Name() + ": " : "") + strOne + "\n";
                if (strOne.starts_with("unknown command"))
                    break;
            }
        }
    }
    return true;
}

// Carries out a command on one concentrator. Arguments are in general checked before the device is
// touched, so a refused command leaves it unchanged. A wrong number of words makes a branch's
// condition fail and ends in the last else; alarm and fault have no such test, because their
// parsers count the words themselves.
bool CCommandInterpreter::RunOn(CConcentratorSim& sim, const std::vector<std::string>& words,
                                std::string& strOut, std::string& strError) {
    const std::string& command = words[0];
    const std::size_t n = words.size();
    int k, nValue;
    bool bOn;
    std::int64_t nMillis;

    if (command == "state" && n == 1) {
        strOut += DescribeState(sim);
    } else if (command == "memory" && n <= 2) {
        if (n == 2 && !ParseInteger(words[1], 0, LOG_MEMORY_RECORDS - 1, nValue)) {
            strError = "'" + words[1] + "' is not a memory slot: 0 to 907";
            return false;
        }
        // nValue has been parsed only when a slot was given, and the callback reads it only then.
        strOut += sim.Name() + " " + sim.WithDevice([&](CDeviceModel& model, SimMillis) {
            return n == 2 ? DescribeSlot(model, nValue) : DescribeMemorySummary(model);
        });
    } else if (command == "probe" && n >= 3) {
        if (!ParseInputNumber(words[1], k, strError))
            return false;
        // The live settings of the probe are passed in, which is fine because ApplyProbeWords
        // changes them only when the whole line is valid.
        return sim.WithDevice([&](CDeviceModel& model, SimMillis) {
            return ApplyProbeWords(words, 2, model.Probe(k), strError);
        });
    } else if (command == "clock" && (n == 2 || n == 3)) {
        // The PC's local time is the value for "clock now"; a given date replaces it. SplitWords
        // has cut the date from the time, so the two are joined again with a space for ParseClock.
        // The form with a T between them arrives as one word.
        std::int64_t nClock = LocalCalendarNow();
        if (!(n == 2 && words[1] == "now") &&
            !ParseClock(words[1] + (n == 3 ? " " + words[2] : ""), nClock, strError))
            return false;
        sim.WithDevice([&](CDeviceModel& model, SimMillis nNow) { model.SetClock(nClock, nNow); });
    } else if (command == "period" && n == 2) {
        if (!ParseInteger(words[1], MIN_LOG_PERIOD, MAX_LOG_PERIOD, nValue)) {
            strError = "'" + words[1] + "' is not a logging period: 1 to 120 minutes";
            return false;
        }
        sim.WithDevice([&](CDeviceModel& model, SimMillis) { model.Settings().nPeriod = nValue; });
    } else if (command == "memory-full" && n == 2) {
        if (words[1] != "overwrite" && words[1] != "block") {
            strError = "memory-full takes overwrite or block";
            return false;
        }
        sim.WithDevice([&](CDeviceModel& model, SimMillis) {
            model.Settings().bOverwrite = words[1] == "overwrite";
        });
    } else if (command == "mode" && n == 3) {
        if (!ParseInputNumber(words[1], k, strError))
            return false;
        if (!ParseModeWord(words[2], nValue)) {
            strError = "'" + words[2] + "' is not a logging mode: S, R or A";
            return false;
        }
        sim.WithDevice([&](CDeviceModel& model, SimMillis) { model.Settings().modes[k] = nValue; });
    } else if (command == "alarm") {
        AlarmSetpoint setpoints[2] = {};
        bool bSecond;
        if (!ParseAlarmWords(words, 1, k, setpoints, bSecond, strError))
            return false;
        sim.WithDevice([&](CDeviceModel& model, SimMillis) {
            // As on the command line, the second setpoint is replaced only when the line gives
            // one.
            model.Settings().alarms[k][0] = setpoints[0];
            if (bSecond)
                model.Settings().alarms[k][1] = setpoints[1];
        });
    } else if (command == "alarm-output" && n == 2) {
        if (!ParseOnOff(words[1], bOn)) {
            strError = "alarm-output takes on or off";
            return false;
        }
        sim.WithDevice(
            [&](CDeviceModel& model, SimMillis) { model.Settings().bAlarmOutput = bOn; });
    } else if (command == "firmware" && n == 2) {
        int nMajor, nMinor;
        if (!ParseFirmware(words[1], nMajor, nMinor)) {
            strError = "'" + words[1] + "' is not a firmware version: X.YY, for example 1.20";
            return false;
        }
        sim.WithDevice([&](CDeviceModel& model, SimMillis) { model.SetFirmware(nMajor, nMinor); });
    } else if (command == "pressure-inputs" && n == 2) {
        if (!ParseInteger(words[1], 0, INPUT_COUNT, nValue)) {
            strError = "'" + words[1] + "' is not a number of pressure inputs: 0 to 16";
            return false;
        }
        // The model itself decides whether its firmware allows pressure inputs, and WithDevice
        // passes its answer on. The command line needs its own check in ParseCommandLine, as there
        // only a setup exists.
        if (!sim.WithDevice(
                [&](CDeviceModel& model, SimMillis) { return model.SetPressureInputs(nValue); })) {
            strError = "firmware below 1.14 has no pressure inputs";
            return false;
        }
    } else if (command == "serial" && n == 2) {
        if (!ParseInteger(words[1], 1, 999999, nValue)) {
            strError = "'" + words[1] + "' is not a serial number: 1 to 999999";
            return false;
        }
        sim.WithDevice([&](CDeviceModel& model, SimMillis) { model.SetSerial(nValue); });
    } else if (command == "fill" && n == 2) {
        if (!ParseInteger(words[1], 0, 100000000, nValue)) {
            strError = "'" + words[1] + "' is not a number of records";
            return false;
        }
        sim.WithDevice([&](CDeviceModel& model, SimMillis nNow) { model.Fill(nValue, nNow); });
    } else if (command == "erase" && n == 1) {
        sim.WithDevice([](CDeviceModel& model, SimMillis) { model.Erase(); });
    } else if (command == "power-cycle" && n == 1) {
        sim.WithDevice([](CDeviceModel& model, SimMillis nNow) { model.PowerCycle(nNow); });
    } else if (command == "fault") {
        // The fault's name is word 1 here, after the command; in an option value it is word 0.
        return sim.WithFaults(
            [&](CFaultPlan& faults) { return ApplyFaultWords(words, 1, faults, strError); });
    } else if (command == "unplug" && n <= 2) {
        // Left empty without a time, so that Unplug can tell "no time given" from a time of 0.
        std::optional<std::chrono::milliseconds> after;
        if (n == 2) {
            if (!ParseDuration(words[1], 1000, nMillis)) {
                strError = "'" + words[1] + "' is not a time, for example 10s";
                return false;
            }
            after = std::chrono::milliseconds(nMillis);
        }
        sim.Unplug(after);
    } else if (command == "replug" && n == 1) {
        sim.Replug();
        // Replug's outcome is read from the terminal path, which is empty while the concentrator
        // is unplugged. A concentrator that has a path at this point counts as a success.
        if (sim.SlavePath().empty()) {
            strError = "could not plug in again";
            return false;
        }
    } else {
        // This list only decides between the two messages. A command added above must be added
        // here as well: otherwise wrong arguments would be reported as an unknown command, and
        // Execute would stop after the first of several targets.
        static const char* const KNOWN[] = {
            "state", "memory", "probe",        "clock",    "period",          "memory-full",
            "mode",  "alarm",  "alarm-output", "firmware", "pressure-inputs", "serial",
            "fill",  "erase",  "power-cycle",  "fault",    "unplug",          "replug"};
        const bool bKnown =
            std::find(std::begin(KNOWN), std::end(KNOWN), command) != std::end(KNOWN);
        strError = bKnown ? "wrong arguments for '" + command + "' (see help)"
                          : "unknown command '" + command + "' (see help)";
        return false;
    }
    return true;
}
