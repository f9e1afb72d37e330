// The replacement file and the attributes it keeps: the one way a single file is changed. Kept
// apart from sets and locks because its contract stands alone: the new bytes go to a hidden
// temporary file beside the target, are flushed, and are renamed over it whole, so a failure
// or a power cut leaves the old file or the new one, never half; the new file keeps the old
// one's owner, permissions, ACLs and extended attributes (a part file those of its master, so
// that whoever may write the master may write its set), and a file the user may not write is
// not replaced.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

#include "common/FileError.h"
#include "common/HeldFolder.h"

namespace velk {

// Replaces the file whole through a ReplacementFile: a failure, a crash or a power cut leaves
// the old file or the new one, never half of one. 76 when a folder of the path is missing;
// a file in the way, a permission denied or a full disk is described with the path.
void WriteWholeFile(const std::string& path, const std::string& content);

// The new version of a file, written under a temporary name in the target's folder and put in
// place whole by Commit. The temporary name begins with a dot (hidden from file dialogs) and
// ends in ".tmp", so no listing of project, subject, order or master file, and no reader
// looking for "Temp.txt", takes it for one; two writers never share one. The writer holds a
// lock on its temporary file while it lives, and a new ReplacementFile of the same target
// first removes the temporary files of that target that nobody holds (left by a killed
// copy). Until Commit the target is untouched; a ReplacementFile destroyed without Commit
// removes its temporary file. A target that is a symbolic link is written through to the
// file it names (the link stays), and the new file keeps the owner (where allowed),
// permissions, ACLs and extended attributes of the one it replaces. A file that cannot be
// replaced by the rule of CheckReplaceable is refused before anything is written.
class ReplacementFile {
public:
    // Creates the temporary file. FileError 76 when the folder is missing (a symbolic link
    // into a missing folder is described, the folder named); otherwise a FileError naming the
    // target and why.
    explicit ReplacementFile(const std::string& path);
    // A file of the set of the master at masterPath, beside it (a part file): while that
    // master is there, the new file takes the master's attributes (owner and group where the
    // system allows, permissions, ACLs and extended attributes) as the new master does, not
    // those of the file it replaces, and a file there that the set's record names as one it
    // placed is the program's own, replaced whatever its write bit. With no master there, it
    // is any replaced file.
    ReplacementFile(const std::string& path, const std::string& masterPath);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Appends bytes. A failure (a full disk, a file-size limit) throws a FileError naming the
    // target and why; the temporary file is removed and nothing more can be written.
    void Write(const std::string& bytes);
    // Appends text followed by CR LF.
    void WriteLine(const std::string& text);
    // The same, for a file that grows line by line (a master, row by row): a failure takes
    // back the part of the line that reached the file and keeps the file open, so that the
    // line can be written again.
    void AppendLine(std::string_view text);
    // Flushes the file to disk, renames it over the target and flushes the folder, so the
    // new file is in place once this returns. On failure the target is as it was; the
    // temporary file is removed, except after a failed rename or a refusal (a file that
    // cannot be written, an attribute that cannot be kept), which Commit can try again.
    void Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

    const std::string& Target() const { return path_; }
    // Where the new file goes: the target, or the file a symbolic link there names.
    const std::string& WrittenPath() const { return real_; }
    const std::string& TemporaryPath() const { return temp_; }

    // For a set that puts several files in place in one step (FileSet), or a writer that puts
    // the file in place its own way (WriteNewFile). Flush: the first half of Commit, which
    // leaves the whole new file beside the target. Status: what the new file is (its identity,
    // owner and permissions). Place and TakeBack rename it over the target and back (0 or the
    // errno). Placed: it is in place for good; nothing is left to remove.
    void Flush();
    struct stat Status() const;
    int Place();
    int TakeBack();
    void Placed();

    // A hidden file of the program's own beside the master being written (its record), whose
    // contents begin with head: replaced whatever its write bit (a link there is not followed),
    // it takes the permissions of the new master.
    static std::unique_ptr<ReplacementFile> OwnFileBeside(const std::string& path, const char* head,
                                                          const ReplacementFile& master);

private:
    ReplacementFile(const std::string& path, const char* ownHead, int masterFd, const std::string& master = {});
    [[noreturn]] void Fail(const std::string& why);
    void CheckFile();
    bool FollowsMaster() const;
    void LikeItsTarget();
    // Its folder and, through a link of the user's, the folder of the file it leads to: held
    // while it lives, so every step reaches the folder the first one reached.
    std::unique_ptr<FolderHold> hold_, realHold_;
    uid_t arranger_ = 0;
    std::string way_;
    std::string path_;
    std::string real_;
    std::string temp_;
    int fd_ = -1;
    const char* ownHead_ = nullptr;
    int masterFd_ = -1;
    std::string master_;  // the master whose attributes a file of its set takes
};

// The rule for an existing file about to be replaced by a new one (path: the file itself,
// links followed; shownAs: its name in messages): a file without write permission is not
// written ("Cannot write <shownAs>: Permission denied", as a direct write says; a file that
// nobody may write is refused to root too, whom the permission bits do not stop), and a file
// with other names (hard links) is not replaced, since those names would keep the old bytes.
// Nothing when no file is there.
void CheckReplaceable(const std::string& path, const std::string& shownAs);

// Gives the new file open on fd what the file at from has besides its bytes: its owner and
// group (where the system allows), its permissions, its ACLs and extended attributes. A file
// system without extended attributes has none to keep. FileError naming shownAs when an ACL
// or a user attribute cannot be kept.
void KeepAttributes(const std::string& from, int fd, const std::string& shownAs);

// Writes all of bytes to fd; 0, or the errno of the failure (ENOSPC when nothing more goes).
int WriteAll(int fd, std::string_view bytes);

// For tests: called before each step that puts files in place (its file's path); a result
// other than 0 makes the step fail with that error number. An empty hook removes it.
// FolderFlush: the flush of the folder after a single file was put in place.
enum class FileStep { Flush, Keep, Place, Remove, Finish, FolderFlush };
void SetFileStepHook(std::function<int(FileStep, const std::string&)> hook);

// For the other file concerns only: not part of the public surface.
namespace files_internal {

int HookSays(FileStep step, const std::string& path);
// The program's own hidden files beside a master (its lock, its record, its journal) take
// the master's permissions, so that whoever may write the master may open and replace them:
// its read and write bits, its owner and group where the system allows.
void LikeMaster(int fd, uid_t uid, gid_t gid, mode_t mode);
// The same from the master open on masterFd.
void LikeMasterOpen(int fd, int masterFd);
// The same from the master at its path (links followed); nothing when it is not there.
void LikeMaster(int fd, const std::string& master);

}  // namespace files_internal

}  // namespace velk
