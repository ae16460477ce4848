/*
 * A sweep drives most of the work: under one lock it settles the concentrator's identity, then
 * sends "ok" if that is due, then discovery messages, then readings, so a sensor is announced
 * before its first value. A loss clears the state flag and sends "lost", which makes the next
 * sweep send "ok" again. Memory records take their identity from a copy of the readings and leave
 * the kept state alone.
 */
#include "mqtt/MqttPublisher.h"

#include "protocol/Concentrator.h"

// Both topics are worked out once here, so later changes to the settings don't reach this
// publisher.
CMqttPublisher::CMqttPublisher(IMqttSink& sink, const MqttSettings& settings,
                               const IRecordingContext& context)
    : m_sink(sink), m_context(context), m_strPrefix(MqttTopicPrefix(settings)),
      m_strAvailabilityTopic(MqttAvailabilityTopic(settings)),
      m_bEveryReading(settings.bEveryReading) {}

MqttDevice CMqttPublisher::DeviceOf(const CConcentrator& c,
                                    const ConcentratorReadings& readings) const {
    MqttDevice device;
    device.strPrefix = m_strPrefix;
    device.nSerial = readings.serial;
    device.strPort = c.PortName();
    device.strName = c.Name();
    device.firmware = readings.version;
    return device;
}

std::time_t CMqttPublisher::ReadingInstant(Seen& seen, std::time_t now) const {
    if (m_bEveryReading)
        return now;
    // The instants of PC-side recording: the first sweep at or after each period's start,
    // sent with that start. A period below one second records nothing, and neither is sent.
    const int nPeriod = m_context.GetLogPeriod();
    if (nPeriod < 1 || now - seen.lastInstant < nPeriod)
        return -1;
    // Rounds down to a multiple of the period: with 60, a sweep at 125 is sent as 120, one at 179
    // gives -1, and one at 180 is sent as 180.
    seen.lastInstant = now / nPeriod * nPeriod;
    return seen.lastInstant;
}

// OnSweep has checked that r.input fits the arrays. When only a pressure's decimals change, its
// sensors are announced again without being removed first.
void CMqttPublisher::Announce(Seen& seen, const CConcentrator& c, const InputReading& r) {
    const int k = r.input;
    const int nDecimals = r.kind == KIND_PRESSURE ? PressureDecimals(r.formatA, r.formatB) : 1;
    if (seen.announcedKind[k] == r.kind && seen.announcedDecimals[k] == nDecimals)
        return;
    // A probe of the other kind now: the old sensors go away.
    if (seen.announcedKind[k] != 0 && seen.announcedKind[k] != r.kind) {
        for (MqttMessage& message :
             DiscoveryMessages(seen.device, m_strAvailabilityTopic, c.InputName(k), k,
                               seen.announcedKind[k], 0, true))
            Send(std::move(message));
    }
    for (MqttMessage& message : DiscoveryMessages(seen.device, m_strAvailabilityTopic,
                                                  c.InputName(k), k, r.kind, nDecimals))
        Send(std::move(message));
    seen.announcedKind[k] = r.kind;
    seen.announcedDecimals[k] = nDecimals;
}

void CMqttPublisher::OnSweep(const CConcentrator& c, const ConcentratorReadings& readings,
                             std::time_t now) {
    const MqttDevice device = DeviceOf(c, readings);
    std::lock_guard lock(m_mutex);
    Seen& seen = m_seen[&c];
    // The reset also clears lastInstant, so a new identity doesn't wait out the period begun under
    // the old one.
    if (!seen.bKnown || !(seen.device == device)) {
        // Everything said of it is said again under what it is now.
        seen = Seen{};
        seen.bKnown = true;
        seen.device = device;
    }
    if (!seen.bStateOk) {
        Send(StateMessage(device, true, {}, now));
        seen.bStateOk = true;
    }
    for (const InputReading& reading : readings.inputs) {
        if (reading.present && reading.input >= 0 && reading.input < INPUT_COUNT)
            Announce(seen, c, reading);
    }
    const std::time_t instant = ReadingInstant(seen, now);
    if (instant < 0)
        return;
    for (int k = 0; k < INPUT_COUNT; ++k) {
        InputReading reading = readings.inputs[k];
        // The slot decides the input number; inputs without a probe are sent too.
        reading.input = k;
        Send(ReadingMessage(device, c.InputName(k), reading, instant));
    }
}

void CMqttPublisher::OnMemoryRecord(const CConcentrator& c, const LogRecord& record,
                                    InputSet written) {
    ConcentratorReadings readings;
    // Copied before the lock is taken, so other concentrators' messages don't wait for it.
    c.CopyReadings(readings);
    const MqttDevice device = DeviceOf(c, readings);
    std::lock_guard lock(m_mutex);
    for (int k = 0; k < INPUT_COUNT; ++k) {
        // Bit k stands for input k: 0x0005 lets inputs 0 and 2 through.
        if (!(written & (1u << k)))
            continue;
        MqttMessage message = RecordMessage(device, c.InputName(k), record, k);
        if (!message.strTopic.empty())
            Send(std::move(message));
    }
}

void CMqttPublisher::OnCommunicationLost(const CConcentrator& c, const LossReason& reason) {
    std::lock_guard lock(m_mutex);
    // Unlike [], find adds no entry for a concentrator not yet swept.
    const auto it = m_seen.find(&c);
    if (it == m_seen.end() || !it->second.bKnown)
        return;
    Seen& seen = it->second;
    seen.bStateOk = false;
    Send(StateMessage(seen.device, false, LossReasonText(reason), c.PcNow()));
}
