/*
 * Turns folder and name pairs into paths on this machine and renames, deletes, moves, lists and
 * looks up files through the plat layer. JoinPath does the mapping for the operations that take a
 * folder and a name, which check the name before touching the disk. EnumFiles is the one directory
 * walk, and FindFileNoCase is built on it. The text helpers at the end work on memory only, and no
 * state is kept between calls.
 */
#include "FilesLib.h"

#include "PathMap.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace {

bool EndsWithSeparator(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

bool AccessDenied(int err) { return err == EACCES || err == EPERM || err == EBUSY; }

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    std::string dir = plat::MapWindowsPath(folder);
    if (EndsWithSeparator(folder) || EndsWithSeparator(dir)) return dir + name;
    return dir + "/" + name;
}

bool RenameToExt(const std::string& folder, std::string& name, const std::string& ext) {
    if (ext.size() != 4 || ext.find('/') != std::string::npos || ext.find('\\') != std::string::npos) return false;
    // The name must be longer than the extension, so that something is left in front of it: ".txt"
    // alone is refused, "goods.txt" becomes "goods.dat".
    if (!plat::IsPlainName(name) || name.size() <= ext.size()) return false;
    // Built before `name` is overwritten below; afterwards the old path could no longer be formed.
    const std::string full = JoinPath(folder, name);
    std::string newName = name.substr(0, name.size() - ext.size()) + ext;
    if (newName == name) return true;
    // The caller's name carries the new extension from now on, whatever the rename does.
    name = newName;
    if (!plat::IsPlainName(newName)) return false;
    const std::string target = JoinPath(folder, newName);
    // rename(2) replaces a file of the new name in one step, so either the old
    // or the new version exists at every moment.
    if (!plat::RenameReplace(full, target)) return false;
    plat::SyncDir(plat::DirName(target));
    return true;
}

bool DeleteFileRetryWith(const std::string& folder, const std::string& name, const TRemoveFileFn& remove,
                         const TSleepMsFn& sleep) {
    if (!plat::IsPlainName(name)) return false;
    const std::string path = JoinPath(folder, name);
    for (int attempt = 1;; ++attempt) {
        int err = 0;
        if (remove(path, &err)) return true;
        // The last try returns without a wait, so a locked file blocks the calling thread for 49
        // waits, about 4.9 seconds.
        if (!AccessDenied(err) || attempt >= kDeleteRetryTries) return false;
        sleep(kDeleteRetryStepMs);
    }
}

bool DeleteFileRetry(const std::string& folder, const std::string& name) {
    return DeleteFileRetryWith(
        folder, name, [](const std::string& path, int* err) { return plat::RemoveFile(path, err); },
        [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
}

bool MoveFileBetween(const std::string& name, const std::string& fromFolder, const std::string& toFolder) {
    if (!plat::IsPlainName(name)) return false;
    const std::string source = JoinPath(fromFolder, name);
    const std::string target = JoinPath(toFolder, name);
    // A missing source ends here, before the rename or the copy can touch the target.
    if (!plat::FileExists(source)) return false;
    if (plat::RenameReplace(source, target)) {
        plat::SyncDir(plat::DirName(target));
        return true;
    }
    // Another file system (or a rename refused): copy through a temporary file
    // beside the target, which then replaces it with one rename.
    if (!plat::CopyFileReplace(source, target)) return false;
    // The target is already complete, so the answer stays true even if the source remains and the
    // file then exists in both folders.
    plat::RemoveFile(source);
    return true;
}

bool EnsureDirectory(const std::string& path) {
    if (path.empty()) return false;
    const std::string dir = plat::MapWindowsPath(path);
    if (plat::DirExists(dir)) return true;
    return plat::MakeDir(dir);
}

bool EnumFiles(const std::string& mask, const TEnumFilesFn& callback) {
    const std::string mapped = plat::MapWindowsPath(mask);
    // A mask that ends in a separator has no pattern part to match against.
    if (mapped.empty() || mapped.back() == '/') return false;
    const std::string folder = plat::DirName(mapped);
    const std::string pattern = plat::BaseName(mapped);
    std::vector<plat::TDirEntry> entries;
    // The whole listing is read before the first callback, so a callback may rename or delete
    // files without disturbing the walk.
    if (!plat::ListDir(folder, entries)) return false;
    for (const plat::TDirEntry& entry : entries) {
        if (entry.IsDir || !plat::IsPlainName(entry.Name)) continue;
        if (!plat::MatchMask(entry.Name, pattern)) continue;
        if (callback(entry)) break;
    }
    return true;
}

std::string LowerAscii(std::string s) {
    // Compares plain ranges instead of using the locale, so bytes above 127, such as Windows-1251
    // letters, pass unchanged.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
    std::string found;
    // The name itself serves as the mask, since matching ignores case. An exact spelling stops the
    // walk; otherwise the first match is kept while the search goes on, so "goods.dat" still wins
    // when "GOODS.DAT" is listed before it.
    EnumFiles(JoinPath(folder, name), [&](const plat::TDirEntry& entry) {
        if (entry.Name == name) {
            found = entry.Name;
            return true;
        }
        if (found.empty()) found = entry.Name;
        return false;
    });
    return found;
}

void ForEachTextLine(std::string_view text, const std::function<bool(std::string_view line)>& fn) {
    // Blank lines are passed on as empty views, but a final LF adds no extra line: "a\r\n\nb\n"
    // gives "a", "" and "b". The views point into the caller's text and last no longer than it
    // does.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (fn(line)) return;
    }
}
