/*
 * Decides whether a simulated fault strikes a request or reply, and words the faults still in
 * force. Counted faults share one countdown, while timed silence compares the clock with a stored
 * moment. The Take methods use up the plan as they answer, so ask each once per request or reply;
 * Describe changes nothing.
 */
#include "FaultPlan.h"

bool CFaultPlan::Take(int& nCount) {
    if (nCount == 0)
        return false;
    // A negative count such as FAULT_ALWAYS passes through undiminished and so never runs out; a
    // count of 2 gives true, true, then false.
    if (nCount > 0)
        --nCount;
    return true;
}

bool CFaultPlan::TakeSilence(Clock::time_point now) {
    // Requests swallowed by the timed silence leave the counted one untouched.
    if (now < m_silentUntil)
        return true;
    return Take(m_nSilentRequests);
}

bool CFaultPlan::TakeUnplug(char code, std::optional<std::chrono::milliseconds>& replugAfter) {
    if (code == 0 || m_strUnplugCodes.find(code) == std::string::npos)
        return false;
    // Dropping the whole set makes the unplug fire once: with "UV", a U also disarms V.
    m_strUnplugCodes.clear();
    replugAfter = m_replugAfter;
    return true;
}

std::string CFaultPlan::Describe(Clock::time_point now) const {
    std::string text;
    auto add = [&text](const std::string& item) {
        if (!text.empty())
            text += ", ";
        text += item;
    };
    auto count = [](int n, const char* pszWhat) {
        return std::string(pszWhat) + (n == FAULT_ALWAYS ? " always" : " " + std::to_string(n));
    };
    if (now < m_silentUntil) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_silentUntil - now);
        add("silent " + std::to_string(left.count()) + " ms more");
    }
    if (m_nSilentRequests != 0)
        add(count(m_nSilentRequests, "silent requests"));
    if (m_nBrokenChecksums != 0)
        add(count(m_nBrokenChecksums, "broken checksums"));
    if (m_nWrongCodes != 0)
        add(count(m_nWrongCodes, "wrong code letters"));
    if (m_nBadCheckWords != 0)
        add(count(m_nBadCheckWords, "bad check words"));
    if (m_delay.count() > 0)
        add("delay " + std::to_string(m_delay.count()) + " ms");
    if (m_bPacing)
        add("paced at 9600 baud");
    if (!m_strUnplugCodes.empty()) {
        add(std::string("unplug at the next ") +
            (m_strUnplugCodes.find('U') != std::string::npos ? "memory" : "sweep") + " request" +
            (m_replugAfter ? ", back after " + std::to_string(m_replugAfter->count()) + " ms"
                           : ""));
    }
    return text.empty() ? "none" : text;
}
