// Files and folders on POSIX: the engine's and the driver's only way to the
// file system. Paths are POSIX paths (map Windows paths with PathMap first).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class TOpenMode {
    Read,          // existing file, read only
    ReadWrite,     // existing file, read and write
    CreateNew,     // create; fails when it exists
    CreateAlways,  // create or truncate
    OpenAlways,    // open or create, read and write
};

// An open file descriptor; moves, never copies; closes on destruction.
class TFile {
public:
    TFile() = default;
    ~TFile();
    TFile(TFile&& other) noexcept;
    TFile& operator=(TFile&& other) noexcept;
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Opens path; `exclusive` takes an flock(LOCK_EX|LOCK_NB) and fails when another holds one.
    bool Open(const std::string& path, TOpenMode mode, bool exclusive = false);
    void Close();
    bool IsOpen() const { return Fd >= 0; }
    int Handle() const { return Fd; }
    int LastError() const { return Err; }  // errno of the last failed call

    // Positioned reads and writes; they do not move the file position.
    // ReadAt answers the number of bytes read (short at the end), -1 on error.
    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::int64_t count);
    // WriteAt writes all bytes or fails.
    bool WriteAt(std::int64_t offset, const void* buffer, std::int64_t count);
    // Sequential access from the file position.
    std::int64_t Read(void* buffer, std::int64_t count);
    bool Write(const void* buffer, std::int64_t count);
    bool Seek(std::int64_t offset);      // absolute
    std::int64_t Position() const;
    std::int64_t Size() const;           // -1 on error
    bool Truncate(std::int64_t size);
    bool Flush();                        // fdatasync

private:
    int Fd = -1;
    mutable int Err = 0;
};

struct TDirEntry {
    std::string Name;      // plain name, no folder
    bool IsDir = false;
    std::int64_t Size = 0;
    double ModTime = 0;    // days since 30.12.1899, local time
};

bool FileExists(const std::string& path);      // a regular file (or a link to one)
bool DirExists(const std::string& path);
std::int64_t FileSize(const std::string& path);  // -1 when missing
bool MakeDir(const std::string& path);           // one level; true when it exists already as a folder
bool MakeDirs(const std::string& path);          // with parents
// Deletes a file; on failure *err (when given) receives errno.
bool RemoveFile(const std::string& path, int* err = nullptr);
// Renames over an existing target in one step (rename(2)); never deletes the target first.
bool RenameReplace(const std::string& from, const std::string& to, int* err = nullptr);
// Copies the contents (replacing the target through a temporary file and a rename).
bool CopyFileReplace(const std::string& from, const std::string& to);
// fsync of a folder, so a rename in it is durable.
bool SyncDir(const std::string& dir);
// The entries of a folder ("." and ".." left out) in the order the file system gives them;
// false when the folder cannot be read.
bool ListDir(const std::string& dir, std::vector<TDirEntry>& out);
// Windows wildcard match: '?' one character, '*' any run; letter case ignored (ASCII and Windows-1251).
bool MatchMask(const std::string& name, const std::string& mask);
// Case-insensitive equality of names (ASCII and Windows-1251 letters).
bool SameNameNoCase(const std::string& a, const std::string& b);
// A plain name: not empty, no '/' or '\\', not "." or "..".
bool IsPlainName(const std::string& name);
// The folder of a path (without trailing slash) and its last component.
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);
// Joins a folder and a name with one '/'.
std::string Join(const std::string& dir, const std::string& name);
// Reads or writes a whole file (write: temporary file, fdatasync, rename, folder sync).
bool ReadWholeFile(const std::string& path, std::string& out);
bool WriteWholeFile(const std::string& path, const std::string& data);
// The folder of the running executable, with a trailing '/'.
std::string ProgramFolder();

}  // namespace plat
