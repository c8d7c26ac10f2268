// The engine's entrance for POS commands: the command window "POSWindow",
// SendPosCommand through which screens, dialogs, drivers and the engine
// deliver commands, and the command gate in front of the command processor.
// GUI thread; the command window hands calls from other threads over to it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "Cmds.h"

// The gate's flag: cleared before each command; a handler sets it when the
// command is finished and leaves it false to have the same command run again
// in the new POS state. True between commands.
extern bool CommandDone;

// First window message of a POS command: message = kPosMessageBase + code,
// wParam = text length, lParam = text (Windows-1251, zero-terminated, or none).
constexpr std::uint32_t kPosMessageBase = 1024;
constexpr std::uint32_t kPosMessageLast = 0x7FFF;
// Runs of one command after which the gate gives up on a handler that never
// finishes it.
constexpr int kMaxCommandRuns = 1000;

// Delivers a POS command synchronously; the processor's answer to the last run
// of it, false when there is no window or the gate refused it. It is the host
// callback handed to every driver.
extern "C" std::uint8_t SendPosCommand(std::uint32_t code, const char* text, std::int32_t length);
// Queues a POS command to be delivered once the message loop gets to it; the
// text is copied. Nothing happens when the window is gone by then.
void PostPosCommand(std::uint32_t code, const char* text, std::int32_t length);

// The window procedure: messages kPosMessageBase..kPosMessageLast go to the
// gate (1 for true, 0 for false); every other message answers 0.
std::intptr_t PosWindowProc(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam);

// The gate. Refuses (false) while an error note is open, while a device
// command is on the bus, for a code above 31 and for a code whose bit is clear
// in PosCommandMask, tested in that order; otherwise runs the processor, again
// for as long as it leaves CommandDone false.
bool DispatchPosCommand(std::uint32_t code, const char* text, std::int32_t length);

// Creates "POSWindow" (destroying one that exists); true when it exists.
bool CreatePosWindow();
void DestroyPosWindow();
bool PosWindowExists();

// The POS command processor as the gate calls it. Empty restores the default,
// which finishes every command with false.
using TPosCommandProcessor = std::function<bool(std::uint32_t code, const char* text, std::int32_t length)>;
void SetPosCommandProcessor(TPosCommandProcessor processor);

// The start-up's handler of the configuration records after the settings
// record: a device record becomes a loaded driver with its stored settings, a
// user record a configured user. True ends the scan; a record that cannot be
// used is named in an error note first.
bool LoadConfigRecord(std::int32_t key, std::uint8_t type, const std::uint8_t* body, std::int32_t length);

// Where the start-up finds its files: empty folders mean the real ones (the
// executable's folder for the program's data, the current folder for "POS.dat").
struct TStartupFolders {
    std::string ProgramFolder;
    std::string WorkFolder;
};

// The engine's start-up: creates every manager in its fixed order, loads the
// configuration, starts the incoming-folder watcher, creates the command
// window, opens the devices and enters psStart. False when the configuration
// could not be loaded (the note is shown and the application asked to quit).
bool CreateManagers(const TStartupFolders& folders = {});
// The engine's shut-down, in its fixed order; safe after a failed start.
void FreeManagers();
