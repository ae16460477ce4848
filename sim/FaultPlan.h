#pragma once
// The faults a simulated concentrator shows on demand: silence, broken checksums, wrong
// code letters, bad check words in memory records, a delay before replies, pacing at the
// real line speed, and an unplug when a request of a given kind arrives. Counts say how
// many requests or replies a fault takes; FAULT_ALWAYS keeps it on until it is switched
// off. Not thread-safe; kept under its concentrator's lock.

#include <chrono>
#include <optional>
#include <string>

inline constexpr int FAULT_ALWAYS = -1;

class CFaultPlan {
public:
    using Clock = std::chrono::steady_clock;

    // No reply to the next nCount requests, or to every request until the given moment.
    void SilenceRequests(int nCount) { m_nSilentRequests = nCount; }
    void SilenceUntil(Clock::time_point until) { m_silentUntil = until; }
    void SetBrokenChecksums(int nCount) { m_nBrokenChecksums = nCount; }
    void SetWrongCodes(int nCount) { m_nWrongCodes = nCount; }
    void SetBadCheckWords(int nCount) { m_nBadCheckWords = nCount; }
    void SetDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    void SetPacing(bool bPacing) { m_bPacing = bPacing; }
    // Pulls the cable when the next request whose code letter is in strCodes arrives (that
    // request goes unanswered), and plugs it in again after replugAfter when given.
    void UnplugAt(std::string strCodes, std::optional<std::chrono::milliseconds> replugAfter) {
        m_strUnplugCodes = std::move(strCodes);
        m_replugAfter = replugAfter;
    }
    void Clear() { *this = CFaultPlan(); }

    // One decision per request or reply; each takes one from its count.
    bool TakeSilence(Clock::time_point now);
    bool TakeBrokenChecksum() { return Take(m_nBrokenChecksums); }
    bool TakeWrongCode() { return Take(m_nWrongCodes); }
    bool TakeBadCheckWord() { return Take(m_nBadCheckWords); }
    // True once, for the request that pulls the cable; replugAfter then says when it comes back.
    bool TakeUnplug(char code, std::optional<std::chrono::milliseconds>& replugAfter);
    std::chrono::milliseconds Delay() const { return m_delay; }
    bool Pacing() const { return m_bPacing; }

    // "none", or the faults in force, for the state report.
    std::string Describe(Clock::time_point now) const;

private:
    static bool Take(int& nCount);

    int m_nSilentRequests = 0;
    Clock::time_point m_silentUntil{};
    int m_nBrokenChecksums = 0;
    int m_nWrongCodes = 0;
    int m_nBadCheckWords = 0;
    std::chrono::milliseconds m_delay{0};
    bool m_bPacing = false;
    std::string m_strUnplugCodes;
    std::optional<std::chrono::milliseconds> m_replugAfter;
};
