#pragma once
// What the MQTT tests share: a second client that subscribes and keeps what arrives, and the
// reports of the client under test.

#include "mqtt/MqttClient.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mosquitto.h>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct ReceivedMessage {
    std::string strTopic;
    std::string strPayload;
    bool bRetain = false;
};

// Subscribes to a topic filter on 127.0.0.1 with QoS 1 and keeps every message in the order
// of arrival. With a client id the broker keeps its session (and the messages for it) while
// it is away and across the broker's restart; the library reconnects by itself.
class CTestSubscriber {
public:
    CTestSubscriber(int nPort, const std::string& strFilter, const std::string& strId = {})
        : m_strFilter(strFilter) {
        mosquitto_lib_init();
        m_pMosq = mosquitto_new(strId.empty() ? nullptr : strId.c_str(), strId.empty(), this);
        mosquitto_connect_with_flags_callback_set(m_pMosq, OnConnect);
        mosquitto_subscribe_callback_set(m_pMosq, OnSubscribe);
        mosquitto_message_callback_set(m_pMosq, OnMessage);
        mosquitto_publish_callback_set(m_pMosq, OnPublish);
        mosquitto_reconnect_delay_set(m_pMosq, 1, 1, false);
        mosquitto_connect(m_pMosq, "127.0.0.1", nPort, 30);
        mosquitto_loop_start(m_pMosq);
    }
    ~CTestSubscriber() {
        mosquitto_disconnect(m_pMosq);
        mosquitto_loop_stop(m_pMosq, false);
        mosquitto_destroy(m_pMosq);
    }

    bool WaitSubscribed(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [this] { return m_bSubscribed; });
    }
    // Waits until fnDone holds for what has arrived.
    bool WaitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& fnDone,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [&] { return fnDone(m_messages); });
    }
    // Returns once the broker has taken the acknowledgements of everything received so far
    // (it handles one connection's packets in order, and acknowledges a message published
    // after them): a broker stopped then resends nothing from before.
    bool Sync(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        int nMid = 0;
        if (mosquitto_publish(m_pMosq, &nMid, "orvex-test/sync", 0, nullptr, 1, false) != 0)
            return false;
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [&] { return m_acknowledged.contains(nMid); });
    }
    std::vector<ReceivedMessage> On(std::string_view topic) {
        std::lock_guard lock(m_mutex);
        std::vector<ReceivedMessage> found;
        for (const ReceivedMessage& message : m_messages)
            if (message.strTopic == topic)
                found.push_back(message);
        return found;
    }
    bool WaitForCount(std::string_view topic, std::size_t nCount,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        return WaitFor(
            [&](const std::vector<ReceivedMessage>& messages) {
                std::size_t n = 0;
                for (const ReceivedMessage& message : messages)
                    n += message.strTopic == topic;
                return n >= nCount;
            },
            timeout);
    }

private:
    static void OnConnect(mosquitto* pMosq, void* pObj, int nRc, int nFlags) {
        auto* p = static_cast<CTestSubscriber*>(pObj);
        // A session the broker kept has its subscription already; subscribing again would
        // bring the retained messages once more.
        if (nRc == 0 && !(nFlags & 1))
            mosquitto_subscribe(pMosq, nullptr, p->m_strFilter.c_str(), 1);
        else if (nRc == 0)
            OnSubscribe(pMosq, pObj, 0, 0, nullptr);
    }
    static void OnSubscribe(mosquitto*, void* pObj, int, int, const int*) {
        auto* p = static_cast<CTestSubscriber*>(pObj);
        std::lock_guard lock(p->m_mutex);
        p->m_bSubscribed = true;
        p->m_cv.notify_all();
    }
    static void OnPublish(mosquitto*, void* pObj, int nMid) {
        auto* p = static_cast<CTestSubscriber*>(pObj);
        std::lock_guard lock(p->m_mutex);
        p->m_acknowledged.insert(nMid);
        p->m_cv.notify_all();
    }
    static void OnMessage(mosquitto*, void* pObj, const mosquitto_message* pMessage) {
        auto* p = static_cast<CTestSubscriber*>(pObj);
        std::lock_guard lock(p->m_mutex);
        p->m_messages.push_back({pMessage->topic,
                                 std::string(static_cast<const char*>(pMessage->payload),
                                             static_cast<std::size_t>(pMessage->payloadlen)),
                                 pMessage->retain});
        p->m_cv.notify_all();
    }

    std::string m_strFilter;
    mosquitto* m_pMosq = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSubscribed = false;
    std::vector<ReceivedMessage> m_messages;
    std::set<int> m_acknowledged;
};

// What the client under test reported.
class CReports {
public:
    MqttReporting Reporting() {
        return {[this](std::string_view text) { Add(m_warnings, text); },
                [this](std::string_view text) { Add(m_notes, text); }};
    }
    std::vector<std::string> Warnings() {
        std::lock_guard lock(m_mutex);
        return m_warnings;
    }
    std::vector<std::string> Notes() {
        std::lock_guard lock(m_mutex);
        return m_notes;
    }
    bool WaitForWarnings(std::size_t nCount,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [&] { return m_warnings.size() >= nCount; });
    }
    bool WaitForNotes(std::size_t nCount,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [&] { return m_notes.size() >= nCount; });
    }

private:
    void Add(std::vector<std::string>& texts, std::string_view text) {
        std::lock_guard lock(m_mutex);
        texts.emplace_back(text);
        m_cv.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_warnings;
    std::vector<std::string> m_notes;
};
