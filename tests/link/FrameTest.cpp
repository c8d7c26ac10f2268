// Frames, check bytes and reading reply frames off the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FPtrLink.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Converts each char to an unsigned byte, so values above 0x7F such as 0xE0 keep their bit pattern
// in the comparison.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct FrameCase {
    std::string Command;
    Bytes Frame;
};

// A frame is 0x02, the command, 0x03 and a check byte, the XOR of everything after the leading
// 0x02. For "18" that is 0x31 ^ 0x38 ^ 0x03 = 0x0A. In the "W" case the two spaces cancel each
// other out, so the expected XOR omits them.
TEST(FrameTest, CommandFramesHaveGoldenBytes) {
    const FrameCase cases[] = {
        {"e", {0x02, 'e', 0x03, 0x66}},
        {"18", {0x02, '1', '8', 0x03, 0x0A}},
        {"S1", {0x02, 0x53, 0x31, 0x03, 0x61}},
        {"S2", {0x02, 0x53, 0x32, 0x03, 0x62}},
        {"S3", {0x02, 0x53, 0x33, 0x03, 0x63}},
        {"SV", {0x02, 0x53, 0x56, 0x03, 0x06}},
        {"W  480736", {0x02, 'W', ' ', ' ', '4', '8', '0', '7', '3', '6', 0x03, 0x57 ^ 0x34 ^ 0x38 ^ 0x30 ^ 0x37 ^ 0x33 ^ 0x36 ^ 0x03}},
        {std::string("I\xE0Z"), {0x02, 'I', 0xE0, 'Z', 0x03, 0x49 ^ 0xE0 ^ 0x5A ^ 0x03}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(B(FPtrBuildFrame(c.Command)), c.Frame) << c.Command;
}

// The constant query frames must match what the builder would produce, so a change to the frame
// format has to reach both.
TEST(FrameTest, PrebuiltQueriesAreTheirOwnFrames) {
    const std::pair<const TFPtrQueryFrame*, const char*> queries[] = {
        {&kQueryS1, "S1"}, {&kQueryS2, "S2"}, {&kQueryS3, "S3"}, {&kQuerySV, "SV"}};
    for (const auto& [frame, text] : queries)
        EXPECT_EQ(Bytes(frame->begin(), frame->end()), B(FPtrBuildFrame(text))) << text;
}

// The length includes the skipped first byte. Length 4 covers 0x40 ^ 0x40 ^ 0x03 = 0x03, length 5
// adds the equal check byte and gives 0, and length 1 leaves nothing to combine.
TEST(FrameTest, ChecksumIsXorFromPositionOne) {
    const std::uint8_t frame[] = {0x02, 0x40, 0x40, 0x03, 0x03};
    EXPECT_EQ(TFPtrLink::FPtrChecksum(frame, 4), 0x03);
    EXPECT_EQ(TFPtrLink::FPtrChecksum(frame, 5), 0x00);  // a good frame checks to zero
    EXPECT_EQ(TFPtrLink::FPtrChecksum(frame, 1), 0x00);
}

// The line as the link reads it: bytes queued from the printer's side.
class ReadFrameTest : public testing::Test {
protected:
    // Declared first because the pipe and the link are constructed from it, and members are
    // initialized in declaration order.
    TManualClock Clock;
    TMemoryPipe Pipe{Clock};
    TScriptedErrorDialog Dialog;
    TFPtrLink Link{Pipe.A(), Clock, &Dialog};

    void SetUp() override {
        std::string e;
        Pipe.B().Open(e);
        ASSERT_TRUE(Link.FPtrOpenPort());
    }
    // Writes from the printer's end with no delay, so the bytes are already waiting when the link
    // starts to read.
    void Queue(const Bytes& b) { Pipe.B().WriteTimed(b.data(), b.size(), 0, 0); }
};

struct ReplyCase {
    const char* Name;
    Bytes Line;
    bool Ok;
    std::uint16_t Code;
};

TEST_F(ReadFrameTest, RepliesAreVerified) {
    // The start byte and 200 data bytes with no end byte: the reader must give up with an exchange
    // error instead of collecting on.
    Bytes noEtx(201, 'A');
    noEtx[0] = 0x02;
    Bytes badCheck = B(FPtrBuildFrame("AB"));
    // Flipping one bit is enough to make the check fail while the frame's structure stays intact.
    badCheck.back() ^= 1;
    Bytes early = {0x02, 'A', 0x03, 'A' ^ 0x03};  // ETX followed by its check byte
    // Damaged data gives feExchangeError, while a line that goes quiet too early gives
    // feNoQueryReply. In the case that starts with 0x06 a valid frame follows, yet the reply is
    // still refused, so the reader does not search ahead for a start byte.
    const ReplyCase cases[] = {
        {"good", B(FPtrBuildFrame("AB")), true, 0},
        {"one data byte", early, true, 0},
        {"wrong check byte", badCheck, false, feExchangeError},
        {"201 bytes without ETX", noEtx, false, feExchangeError},
        {"first byte not STX", {0x06, 0x02, 'A', 0x03, 0x42}, false, feExchangeError},
        {"cut short", {0x02, 'A', 'B'}, false, feNoQueryReply},
        {"nothing at all", {}, false, feNoQueryReply},
    };
    for (const auto& c : cases) {
        Pipe.A().Purge();
        Queue(c.Line);
        TFPtrReply reply;
        EXPECT_EQ(Link.FPtrReadFrame(reply), c.Ok) << c.Name;
        EXPECT_EQ(Link.Info.ErrorCode, c.Code) << c.Name;
        EXPECT_EQ(Pipe.A().Pending(), 0u) << c.Name << ": the rest of a bad reply is drained";
    }
}

TEST_F(ReadFrameTest, GoodReplyKeepsPositions) {
    Queue(B(FPtrBuildFrame("S2hello")));
    TFPtrReply reply;
    ASSERT_TRUE(Link.FPtrReadFrame(reply));
    // One start byte, seven characters, the end byte and the check byte make 10, so the valid
    // positions are 0 to 9.
    EXPECT_EQ(reply.Length, 10u);
    EXPECT_EQ(reply[0], 0x02);
    EXPECT_EQ(reply.Text(1, 7), "S2hello");
    EXPECT_EQ(reply[8], 0x03);
    EXPECT_EQ(reply[9], static_cast<std::uint8_t>(FPtrBuildFrame("S2hello").back()));
    EXPECT_EQ(reply[10], 0);  // cleared past the frame
}

TEST_F(ReadFrameTest, NoByteAsksRetryCancelAndRetryReadsAgain) {
    // Scripted before the read, because the dialog comes up inside FPtrReadByte. The second
    // attempt starts at about 10 s and the byte arrives 5 s into it, so one dialog is enough.
    Dialog.Answer(drRetry);
    // The byte comes 15 s late: the first 10 s read times out, the retry gets it.
    const std::uint8_t ack = 0x06;
    Pipe.B().WriteTimed(&ack, 1, 15000, 0);
    std::uint8_t b = 0;
    EXPECT_TRUE(Link.FPtrReadByte(b, 0, true));
    EXPECT_EQ(b, 0x06);
    EXPECT_EQ(Dialog.Codes(), std::vector<std::uint32_t>{feNoQueryReply});
    EXPECT_EQ(Dialog.Shown[0].Style, dsRetryCancel);
}

TEST_F(ReadFrameTest, CommandLengthLimits) {
    // Neither this length nor an empty command is put on the line. The return value then only
    // tells whether the link is free of errors, which is why the same call gives true first and
    // false later.
    const std::string tooLong(199, 'P');
    Link.SetFPtrState(lsReady, 0);
    EXPECT_TRUE(Link.FPtrSendFrame(tooLong, 0));  // not sent; reflects the current code
    Link.SetFPtrState(lsError, feExchangeError);
    EXPECT_FALSE(Link.FPtrSendFrame(tooLong, 0));
    EXPECT_FALSE(Link.FPtrSendFrame("", 0));
    // Larger than the 202 bytes a frame for the long command would take, so anything sent by
    // mistake would be seen.
    std::uint8_t buf[300];
    EXPECT_EQ(Pipe.B().Read(buf, sizeof buf, 0), 0) << "nothing was written";
}

}  // namespace
