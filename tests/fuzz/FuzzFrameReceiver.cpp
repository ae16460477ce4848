// The frame receiver fed a byte stream one byte at a time, as the link's reader thread does.
// The first byte tells when the receiver expects a raw-block reply: bit 0 for the first
// frame, bit 1 again after every frame that ends. The rest is the stream.
//
// Besides what the sanitizers catch, it checks the receiver's promises: a completed frame is
// NUL-terminated where its ';' stood, and no frame completes sooner than the receiver's own
// MinimumBytesToCome said it could.
#include "FuzzSupport.h"
#include "link/Frame.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize == 0)
        return 0;
    const std::uint8_t control = pData[0];
    const bool bRawFirst = (control & 0x01) != 0;
    const bool bRawAfterEach = (control & 0x02) != 0;

    CFrameReceiver receiver;
    receiver.SetRawBlockReply(bRawFirst);
    // The earliest stream position at which the frame in progress may complete.
    std::size_t nEarliest = 0;
    for (std::size_t i = 1; i < nSize; ++i) {
        const RxResult result = receiver.Feed(pData[i]);
        if (result == RX_COMPLETE) {
            FuzzCheck(i >= nEarliest, "a frame completed sooner than MinimumBytesToCome allowed");
            const std::size_t nLength = receiver.FrameLength();
            FuzzCheck(nLength >= 1 && nLength < CFrameReceiver::RX_BUFFER_SIZE,
                      "completed frame length out of range");
            FuzzCheck(receiver.Frame()[nLength] == '\0', "completed frame not NUL-terminated");
        }
        if (result != RX_MORE) {
            if (bRawAfterEach)
                receiver.SetRawBlockReply(true);
            nEarliest = 0;
        }
        const std::size_t nMinimum = receiver.MinimumBytesToCome();
        FuzzCheck(nMinimum >= 1, "MinimumBytesToCome gave 0");
        nEarliest = std::max(nEarliest, i + nMinimum);
    }
    return 0;
}
