#include "CashPrcs.h"

#include <memory>
#include <string>
#include <type_traits>

#include "CmdWindow.h"
#include "DevEntrs.h"
#include "POSStat.h"
#include "ShowNote.h"

bool CommandDone = true;

// Drivers get SendPosCommand as their host callback.
static_assert(std::is_same_v<decltype(&SendPosCommand), TPosCommandCallback>);

namespace {

std::unique_ptr<plat::TCommandWindow> PosWindowHandle;
// Counts the windows made and destroyed: a posted command belongs to the window
// it was posted to and is dropped once that window is gone.
std::uint64_t PosWindowGeneration = 0;

bool DefaultProcessor(std::uint32_t, const char*, std::int32_t) {
    CommandDone = true;
    return false;
}

TPosCommandProcessor Processor = DefaultProcessor;

bool Refused(std::uint32_t code) {
    if (!CommandsEnabled) return true;
    if (PosDevicesBusy != 0) return true;
    if (code >= kPosCommandCount) return true;
    return (PosCommandMask & (1u << code)) == 0;
}

}  // namespace

void SetPosCommandProcessor(TPosCommandProcessor processor) {
    Processor = processor ? std::move(processor) : TPosCommandProcessor(DefaultProcessor);
}

bool DispatchPosCommand(std::uint32_t code, const char* text, std::int32_t length) {
    CommandDone = false;
    for (int runs = 1;; ++runs) {
        if (Refused(code)) {
            CommandDone = true;
            return false;
        }
        // Hold the processor for the run: a handler may install another one.
        TPosCommandProcessor run = Processor;
        const bool result = run(code, text, length);
        if (CommandDone) return result;
        if (runs >= kMaxCommandRuns) {
            // A handler that keeps asking for the same command again without
            // ever ending it would hold the workstation for ever.
            CommandDone = true;
            ShowError("Команда не выполнена: её обработка повторялась без завершения.");
            return false;
        }
    }
}

std::intptr_t PosWindowProc(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) {
    if (message < kPosMessageBase || message > kPosMessageLast) return 0;
    const bool ok = DispatchPosCommand(message - kPosMessageBase, reinterpret_cast<const char*>(lparam),
                                       static_cast<std::int32_t>(wparam));
    return ok ? 1 : 0;
}

extern "C" std::uint8_t SendPosCommand(std::uint32_t code, const char* text, std::int32_t length) {
    if (!PosWindowHandle) return 0;
    const std::uint32_t message = kPosMessageBase + code;
    const std::intptr_t r = PosWindowHandle->Send(message, static_cast<std::intptr_t>(length),
                                                  reinterpret_cast<std::intptr_t>(text));
    return r != 0 ? 1 : 0;
}

void PostPosCommand(std::uint32_t code, const char* text, std::int32_t length) {
    // The text is kept with the queued call: the sender's buffer may be gone
    // by the time the message loop delivers it.
    auto copy = std::make_shared<std::string>(text ? text : "");
    const bool hasText = text != nullptr;
    const std::uint64_t generation = PosWindowGeneration;
    plat::GuiMarshaller().Post([code, copy, hasText, length, generation] {
        if (generation != PosWindowGeneration) return;
        SendPosCommand(code, hasText ? copy->c_str() : nullptr, length);
    });
}

bool CreatePosWindow() {
    PosWindowHandle.reset();
    ++PosWindowGeneration;
    PosWindowHandle = std::make_unique<plat::TCommandWindow>(PosWindowProc);
    return PosWindowHandle != nullptr;
}

void DestroyPosWindow() {
    if (PosWindowHandle) ++PosWindowGeneration;
    PosWindowHandle.reset();
}

bool PosWindowExists() { return PosWindowHandle != nullptr; }
