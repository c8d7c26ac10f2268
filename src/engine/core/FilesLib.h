// File and folder helpers of the file-fed managers and the incoming-folder
// watcher. Folders may be given as Windows paths ("C:\SPISOK\") or POSIX paths,
// with or without a trailing separator. A file name handed to these functions
// must be a plain name (no separator, not "." or ".."); any other is refused.
// None of them shows a message; failures answer false.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "Files.h"
#include "PathMap.h"

// Folder (mapped onto this machine) and Name joined with one '/'; an empty folder gives Name.
std::string JoinPath(const std::string& folder, const std::string& name);

// Gives the file folder/name the extension ext (four characters, such as ".dat").
// When the name already ends in ext (letter case counts) nothing happens and the
// answer is true. Otherwise the last four characters of `name` become ext at once,
// whether or not the rename then succeeds, and the file is renamed over any file
// of the new name in one step; the answer is whether the rename succeeded.
bool RenameToExt(const std::string& folder, std::string& name, const std::string& ext);

// How many times DeleteFileRetry tries a file that stays locked, 100 ms apart.
constexpr int kDeleteRetryTries = 50;
constexpr int kDeleteRetryStepMs = 100;

// Deletes folder/name. While the deletion is refused ("access denied": EACCES,
// EPERM, EBUSY) it waits 100 ms and tries again, up to kDeleteRetryTries tries;
// any other failure answers false at once.
bool DeleteFileRetry(const std::string& folder, const std::string& name);

// The same with the deletion and the wait supplied by the caller (tests).
using TRemoveFileFn = std::function<bool(const std::string& path, int* err)>;
using TSleepMsFn = std::function<void(int ms)>;
bool DeleteFileRetryWith(const std::string& folder, const std::string& name, const TRemoveFileFn& remove,
                         const TSleepMsFn& sleep);

// Moves fromFolder/name to toFolder/name, replacing a file of that name there in
// one step (the old file stays until the new one is in place). When the move
// cannot be made (another file system), the file is copied through a temporary
// file in the target folder and renamed into place, then the source is deleted
// (a failure of that deletion is ignored). False when both the move and the copy fail.
bool MoveFileBetween(const std::string& name, const std::string& fromFolder, const std::string& toFolder);

// True when path is a folder; otherwise creates it (one level) and answers whether that worked.
bool EnsureDirectory(const std::string& path);

// Answers true to stop the walk.
using TEnumFilesFn = std::function<bool(const plat::TDirEntry& entry)>;
// Passes every entry of the mask's folder whose name matches the mask's last part
// (Windows wildcards, letter case ignored) to callback, in the order the file
// system gives them; folders and names that are not plain are skipped. True when
// the walk ran (also with no match, or stopped by the callback); false when the
// folder cannot be read.
bool EnumFiles(const std::string& mask, const TEnumFilesFn& callback);

// Calls fn with every line of a text file's contents, in order: a line ends at
// LF and a CR before the LF is not part of it. fn answers true to stop.
void ForEachTextLine(std::string_view text, const std::function<bool(std::string_view line)>& fn);

// ASCII letters made lower case (names the back office sends in any case).
std::string LowerAscii(std::string s);
// The file of the folder whose name equals `name` without regard to letter
// case, the exact spelling first; empty when there is none.
std::string FindFileNoCase(const std::string& folder, const std::string& name);
