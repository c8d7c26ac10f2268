// The driver's reader of registrar replies: status bytes, acknowledgements and
// reply frames arriving through an in-memory stream on the driver's injected
// clock, for the status query, the data queries and a command, and the info
// reply parsed as the driver reads it. Errors are answered by a scripted
// dialog that cancels, so every retry loop ends.
#include <algorithm>
#include <string>

#include "FPtrCommands.h"
#include "FPtrErrors.h"
#include "FPtrLink.h"
#include "FPtrStream.h"
#include "FuzzSupport.h"

namespace {
// The registrar's side: every read takes the next input bytes; once they are
// used up a read waits out its time-out on the manual clock. Writes vanish.
class TReplyStream final : public IFPtrStream {
public:
    TReplyStream(const std::uint8_t* data, std::size_t size, TManualClock& clock)
        : Data(data), Size(size), Clock(clock) {}
    bool Open(std::string&) override { return Opened = true; }
    void Close() override { Opened = false; }
    bool IsOpen() const override { return Opened; }
    int Read(std::uint8_t* buffer, std::size_t count, int timeoutMs) override {
        if (Pos >= Size) {
            Clock.SleepMs(std::max(timeoutMs, 1));
            return 0;
        }
        const std::size_t n = std::min(count, Size - Pos);
        std::copy(Data + Pos, Data + Pos + n, buffer);
        Pos += n;
        return static_cast<int>(n);
    }
    int Write(const std::uint8_t*, std::size_t count, int) override { return static_cast<int>(count); }
    bool Purge() override { return true; }
    bool ModemStatus(std::uint32_t& status) override {
        status = msReady;
        return true;
    }

private:
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Pos = 0;
    bool Opened = false;
    TManualClock& Clock;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TManualClock clock;
    TReplyStream stream(data, size, clock);
    TScriptedErrorDialog dialog;
    TFPtrLink link(stream, clock, &dialog);
    // Opened without the driver's drain, which would swallow the replies.
    std::string error;
    stream.Open(error);
    link.FPtrQueryStatus(true);
    TFPtrReply reply;
    if (link.FPtrQuery(reply, kQueryS1, true)) {
        TFPtrInfo info;
        FPtrParseInfo(reply, info, error);
    }
    TFPtrCounters counters;
    link.FPtrReadCounters(counters);
    link.FPtrSendFrame("E", 0);
    link.FPtrQuery(reply, kQuerySV, true);
    return 0;
}
