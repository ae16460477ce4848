/*
 * Tests the message queue kept on disk, without a client or a broker. Messages are appended in
 * batches, handed out by Next with a ticket each, and gone once their ticket is acknowledged. The
 * payloads carry running numbers, so a list of numbers shows what was lost, repeated or dropped.
 * Tests of restarts and damage close an outbox, change its segment file if need be, and open the
 * same folder again.
 */
#include "mqtt/MqttOutbox.h"

#include "TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// Message i: a fixed-width payload, so that every record has the same size; every third is
// retained.
MqttMessage Message(int i, std::size_t nPadding = 0) {
    char szPayload[16];
    std::snprintf(szPayload, sizeof szPayload, "%05d", i);
    // Message(7, 3), for example, has the payload "00007..." and is not retained; message 6 is.
    return {"orvex/test/data", szPayload + std::string(nPadding, '.'), i % 3 == 0};
}

// The bytes one message takes in the outbox. The limits below and the place of the damaged byte
// are worked out from it.
std::uint64_t RecordSize(const MqttMessage& message) {
    return MQTT_OUTBOX_RECORD_OVERHEAD + message.strTopic.size() + message.strPayload.size();
}

std::vector<MqttMessage> Messages(int nFirst, int nCount, std::size_t nPadding = 0) {
    std::vector<MqttMessage> messages;
    for (int i = nFirst; i < nFirst + nCount; ++i)
        messages.push_back(Message(i, nPadding));
    return messages;
}

// The payload numbers handed out from now on, each acknowledged at once.
std::vector<int> TakeAll(CMqttOutbox& outbox) {
    std::vector<int> numbers;
    MqttMessage message;
    std::uint64_t nTicket = 0;
    while (outbox.Next(message, nTicket)) {
        // The first five characters are the number, whatever padding follows.
        const int n = std::stoi(message.strPayload.substr(0, 5));
        EXPECT_EQ(message.bRetain, n % 3 == 0);
        EXPECT_EQ(message.strTopic, "orvex/test/data");
        numbers.push_back(n);
        outbox.Acknowledge(nTicket);
    }
    return numbers;
}

std::vector<int> Range(int nFirst, int nCount) {
    std::vector<int> numbers;
    for (int i = nFirst; i < nFirst + nCount; ++i)
        numbers.push_back(i);
    return numbers;
}

// Counts by adding the comparison, which is 1 for a segment file and 0 for any other entry.
int SegmentCount(const std::string& strFolder) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(strFolder))
        n += entry.path().extension() == MQTT_OUTBOX_SEGMENT_SUFFIX;
    return n;
}

class MqttOutboxTest : public ::testing::Test {
protected:
    std::string Folder() const { return m_folder / "outbox"; }
    CTempFolder m_folder;
};

TEST_F(MqttOutboxTest, KeepsMessagesInOrderAcrossSegmentsAndRestarts) {
    // Several segments of messages, written in batches, read back after a restart.
    constexpr int COUNT = 5000;
    {
        CMqttOutbox outbox;
        ASSERT_TRUE(outbox.Open(Folder(), 1ull << 30));
        // Ten batches of 500 messages with 2000 bytes of padding, about 10 MB in all: enough for
        // several segments and far below the limit of 1 GiB, so nothing is dropped.
        for (int i = 0; i < COUNT; i += 500)
            ASSERT_TRUE(outbox.Append(Messages(i, 500, 2000)));
        EXPECT_GE(SegmentCount(Folder()), 2);
    }
    CMqttOutbox outbox;
    ASSERT_TRUE(outbox.Open(Folder(), 1ull << 30));
    EXPECT_FALSE(outbox.IsEmpty());
    EXPECT_EQ(TakeAll(outbox), Range(0, COUNT));
    EXPECT_TRUE(outbox.IsEmpty());
    EXPECT_EQ(outbox.DroppedCount(), 0u);
    // What has been acknowledged is gone for good, and its segments with it.
    EXPECT_EQ(SegmentCount(Folder()), 1);
    outbox.Close();
    ASSERT_TRUE(outbox.Open(Folder(), 1ull << 30));
    EXPECT_TRUE(outbox.IsEmpty());
    // An outbox emptied and opened again must still take new messages and hand out just those.
    ASSERT_TRUE(outbox.Append(Messages(COUNT, 3)));
    EXPECT_EQ(TakeAll(outbox), Range(COUNT, 3));
}

TEST_F(MqttOutboxTest, HandsOutAgainWhatWasNotAcknowledged) {
    CMqttOutbox outbox;
    ASSERT_TRUE(outbox.Open(Folder(), 1ull << 20));
    ASSERT_TRUE(outbox.Append(Messages(0, 10)));
    std::vector<std::uint64_t> tickets(5);
    MqttMessage message;
    for (std::uint64_t& nTicket : tickets)
        ASSERT_TRUE(outbox.Next(message, nTicket));
    // Acknowledgements out of order: 0, 1 and 3; 2 is still missing, so 3 waits with it.
    outbox.Acknowledge(tickets[0]);
    // Ticket 3 comes before 1 and 2, so it cannot yet move the start of the queue.
    outbox.Acknowledge(tickets[3]);
    outbox.Acknowledge(tickets[1]);

    outbox.Rewind();
    // The new ticket replaces tickets[0], so tickets[2] still holds the old one for the same
    // message.
    ASSERT_TRUE(outbox.Next(message, tickets[0]));
    EXPECT_EQ(message.strPayload, "00002");
    outbox.Acknowledge(tickets[2]); // a ticket from before Rewind: ignored

    outbox.Close();
    ASSERT_TRUE(outbox.Open(Folder(), 1ull << 20));
    // Message 2 was not validly acknowledged, so the queue starts there again, and 3 is repeated
    // although its ticket came back.
    EXPECT_EQ(TakeAll(outbox), Range(2, 8));
}

TEST_F(MqttOutboxTest, DropsTheOldestWhenFull) {
    const std::uint64_t nRecord = RecordSize(Message(0));
    CMqttOutbox outbox;
    ASSERT_TRUE(outbox.Open(Folder(), 10 * nRecord));

    // Two handed out, not acknowledged; then the limit pushes them out with the others.
    ASSERT_TRUE(outbox.Append(Messages(0, 10)));
    MqttMessage message;
    std::uint64_t nFirst = 0;
    std::uint64_t nSecond = 0;
    ASSERT_TRUE(outbox.Next(message, nFirst));
    ASSERT_TRUE(outbox.Next(message, nSecond));
    // The outbox is already full with ten records, so each of these 15 pushes out the oldest one
    // and 15 to 24 remain.
    for (int i = 10; i < 25; ++i)
        ASSERT_TRUE(outbox.Append({Message(i)}));
    // Late tickets for messages already dropped: they must change neither the count nor the size.
    outbox.Acknowledge(nFirst);
    outbox.Acknowledge(nSecond);
    EXPECT_EQ(outbox.DroppedCount(), 15u);
    EXPECT_EQ(outbox.Bytes(), 10 * nRecord);

    // A batch larger than the limit keeps its newest; a message larger than the limit is
    // dropped by itself.
    ASSERT_TRUE(outbox.Append(Messages(25, 12)));
    // Its padding alone fills the limit. It counts as one more dropped and pushes out none of 27
    // to 36.
    ASSERT_TRUE(outbox.Append({Message(37, 10 * nRecord)}));
    EXPECT_EQ(outbox.DroppedCount(), 15u + 12u + 1u);
    EXPECT_EQ(TakeAll(outbox), Range(27, 10));
}

TEST_F(MqttOutboxTest, TakesOffARecordCutShortByACrash) {
    {
        CMqttOutbox outbox;
        ASSERT_TRUE(outbox.Open(Folder(), 1ull << 20));
        ASSERT_TRUE(outbox.Append(Messages(0, 5)));
    }
    const std::string strSegment = Folder() + "/0000000000000000.seg";
    const std::string bytes = ReadBytes(strSegment);
    // Three bytes off the end leave the record of message 4 incomplete and the four before it
    // whole.
    WriteBytes(strSegment, bytes.substr(0, bytes.size() - 3));

    CMqttOutbox outbox;
    ASSERT_TRUE(outbox.Open(Folder(), 1ull << 20));
    EXPECT_EQ(outbox.DamagedCount(), 1u);
    ASSERT_TRUE(outbox.Append(Messages(5, 2)));
    // Message 4 is lost, and the new records follow directly after message 3.
    EXPECT_EQ(TakeAll(outbox), (std::vector<int>{0, 1, 2, 3, 5, 6}));
}

TEST_F(MqttOutboxTest, PassesOverADamagedSegment) {
    {
        CMqttOutbox outbox;
        ASSERT_TRUE(outbox.Open(Folder(), 1ull << 30));
        ASSERT_TRUE(outbox.Append(Messages(0, 2500, 2000)));
        ASSERT_TRUE(outbox.Append(Messages(2500, 10)));
        ASSERT_GE(SegmentCount(Folder()), 2);
    }
    // One byte of a payload in the middle of the first segment changed on disk.
    const std::string strSegment = Folder() + "/0000000000000000.seg";
    std::string bytes = ReadBytes(strSegment);
    const std::size_t nRecord = RecordSize(Message(0, 2000));
    // The records before it have the same size, so this byte lies 20 bytes into the record of
    // message 1000.
    bytes[1000 * nRecord + 20] ^= 0x55;
    WriteBytes(strSegment, bytes);

    CMqttOutbox outbox;
    ASSERT_TRUE(outbox.Open(Folder(), 1ull << 30));
    const std::vector<int> numbers = TakeAll(outbox);
    EXPECT_EQ(outbox.DamagedCount(), 1u);
    ASSERT_GE(numbers.size(), 1000u);
    // The thousand messages before the damage must come out whole. How many follow in the same
    // segment is left open, but the last one, 2509 in a later segment, must still arrive.
    EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.begin() + 1000), Range(0, 1000));
    EXPECT_EQ(numbers.back(), 2509);
    EXPECT_TRUE(outbox.IsEmpty());
}

TEST_F(MqttOutboxTest, ServesOneProgramAtATime) {
    CMqttOutbox first;
    ASSERT_TRUE(first.Open(Folder(), 1ull << 20));
    CMqttOutbox second;
    EXPECT_FALSE(second.Open(Folder(), 1ull << 20));
    // Both outboxes belong to this one process, so the hold goes with the open outbox and not with
    // the program. Close releases it.
    EXPECT_EQ(second.GetLastError(), EWOULDBLOCK);
    first.Close();
    EXPECT_TRUE(second.Open(Folder(), 1ull << 20));
}

TEST_F(MqttOutboxTest, RefusesAFolderThatCannotBeMade) {
    WriteBytes(m_folder / "file", "x");
    CMqttOutbox outbox;
    EXPECT_FALSE(outbox.Open(m_folder / "file/outbox", 1ull << 20));
    EXPECT_NE(outbox.GetLastError(), 0);
    // An outbox that failed to open refuses messages instead of appearing to take them.
    EXPECT_FALSE(outbox.Append(Messages(0, 1)));
}

} // namespace
