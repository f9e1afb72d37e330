// The way to a folder, taken once. Kept apart because every writer, reader and clean-up of a
// set stands on it: the folder is opened step by step from the root, following only links of
// the acting user's, root's or the owner's of the folder the link sits in, and is held open; the
// set's names are then acted on only relative to it, so a folder on the way swapped for a link
// afterwards leads nowhere. The walk also tells who arranged the way (the owner of its first step
// that is not root's): root acts as them there, deciding from the steps it opened.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "common/FileError.h"

namespace velk {

// Why a way could not be taken: the message, and the step's errno (ENOENT or ENOTDIR for a
// missing folder, ELOOP for a link not followed).
class FolderWayError : public FileError {
public:
    FolderWayError(const FileError& e, int err) : FileError(e), err_(err) {}
    int Err() const { return err_; }

private:
    int err_;
};

class HeldFolder {
public:
    // Opens folder ("" the working folder). A FileError begins with action and shownAs ("Cannot
    // write" and the file in question): 76 when a folder of the way is missing, a file where a
    // folder is needed, a link not followed (naming it and whose it is), or the system's refusal.
    HeldFolder(const std::string& folder, const std::string& action, const std::string& shownAs);
    explicit HeldFolder(const std::string& folder) : HeldFolder(folder, "Cannot open", folder) {}
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Open for reading where the user who acts on it may list it; else only as a place (O_PATH).
    int Fd() const { return fd_; }
    // The folder as it was named, for messages ("" the working folder).
    const std::string& Path() const { return path_; }
    // The path of name in it, for messages.
    std::string Show(const std::string& name) const;
    // Who acts on it: for root, the owner of the first step of its way that is not root's (0 when
    // every step is root's); for anyone else, themselves.
    uid_t Arranger() const { return arranger_; }
    struct stat Status() const;
    // The names in it (none when it cannot be listed), in no order.
    std::vector<std::string> Names() const;
    // Flushes its entries to disk; FileError only for a failing disk.
    void Sync() const;

    // A folder the program made itself and holds open on fd (which it takes over), shown as
    // path, acted on by arranger.
    struct Adopt {};
    HeldFolder(Adopt, int fd, const std::string& path, uid_t arranger) : fd_(fd), path_(path), arranger_(arranger) {}

private:
    int fd_ = -1;
    std::string path_;
    uid_t arranger_ = 0;
};

using HeldFolderPtr = std::shared_ptr<const HeldFolder>;

// A file of a held folder: the folder and the file's name in it.
struct HeldName {
    HeldFolderPtr dir;
    std::string name;
    std::string Shown() const { return dir->Show(name); }
};

// The folder held for folder: the one a FolderHold holds for that path (a run's folder, resolved
// once for the whole run), else a new walk (FileError as HeldFolder's).
HeldFolderPtr HoldFolder(const std::string& folder, const std::string& action, const std::string& shownAs);
// The same, or none when the way cannot be taken (for those that only ask what is there).
HeldFolderPtr HeldOrNone(const std::string& folder);
// The folder of path and its name there, the same way.
HeldName Locate(const std::string& path, const std::string& action, const std::string& shownAs);

// Keeps a folder held while it lives, for every file concern that reaches a file of that folder
// by its path (HoldFolder): a set's lock holds its folder for the run, a master run the folder of
// its subject files. A name on the way swapped meanwhile changes nothing of what the run reaches.
class FolderHold {
public:
    FolderHold(const std::string& folder, const std::string& action, const std::string& shownAs);
    // A folder held already, for the path folder.
    FolderHold(const HeldFolderPtr& held, const std::string& folder);
    ~FolderHold();
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;
    const HeldFolderPtr& Folder() const { return folder_; }

private:
    std::string key_;
    HeldFolderPtr folder_;
};

// The owner of the first step of folder's way that is not root's, as far as the way exists (0
// when every step is root's); the held folder's arranger when it is held. For anyone but root:
// the running user.
uid_t ArrangerOf(const std::string& folder);

}  // namespace velk
