// The base of every file-fed manager and the incoming-folder watcher.
#pragma once
#include <mutex>
#include <string>

// A manager that the watcher offers arriving files to. AcceptFile and
// FileArrived run on the watcher thread; Lock guards the subclass's current
// and pending file names.
class TNotifyObject {
public:
    explicit TNotifyObject(std::string folder) : Folder(std::move(folder)) {}
    virtual ~TNotifyObject() = default;
    TNotifyObject(const TNotifyObject&) = delete;
    TNotifyObject& operator=(const TNotifyObject&) = delete;

    // The folder to move `name` into when the file is this manager's, else empty.
    // Decides by the bare name alone (the goods catalogue also by its stamps).
    virtual std::string AcceptFile(const std::string& name) = 0;
    // The file now lies in the accepted folder under the same name.
    virtual void FileArrived(const std::string& name) = 0;

    const std::string& GetFolder() const { return Folder; }

protected:
    std::string Folder;
    mutable std::recursive_mutex Lock;
};
