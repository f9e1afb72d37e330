#include "common/FileSet.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "common/OwnFiles.h"
#include "common/ReplacementFile.h"
#include "common/SetJournal.h"
#include "common/SetLock.h"

namespace velk {

using namespace files_internal;

FileSet::~FileSet() {
    if (journalFd_ >= 0) ::close(journalFd_);
}

void FileSet::Add(ReplacementFile& file) { files_.push_back(&file); }

void FileSet::Remove(const std::string& path) { stale_.push_back(path); }

void FileSet::Commit() {
    if (done_ || files_.empty()) return;
    const std::string first = files_[0]->Target();
    const std::string folder = ParentOf(first);
    // Everything below is decided under the set's lock, after a step a killed copy left has
    // been finished or undone, in the folder the lock holds, as the user who arranged its way.
    std::unique_ptr<SetLock> own;
    if (!lock_ || !lock_->Held()) {
        own = std::make_unique<SetLock>(first);
        own->Take();
    }
    ActAs as((own ? own.get() : lock_)->Folder()->Arranger(), folder);
    const std::string journal = SetFilePath(first, kJournalSuffix);
    // A file of the user's at the journal's name would be written over: it stays, and so does
    // the earlier set.
    bool usersFile = false;
    for (std::string& note : RecoverJournal(journal, true, &usersFile)) notes_.push_back(std::move(note));
    if (usersFile) throw UsersFileInTheWay(journal);
    for (ReplacementFile* f : files_) f->Flush();

    // The record of what this step places goes in place with it, last.
    std::string record = std::string(kRecordHead) + '\0';
    std::vector<FileIdentity> placedIds;
    for (ReplacementFile* f : files_) {
        placedIds.push_back(IdentityOf(f->Status()));
        record += FileName(f->Target()) + '\0' + IdentityField(placedIds.back()) + '\0';
    }
    record_.reset();
    record_ = ReplacementFile::OwnFileBeside(SetFilePath(first, kRecordSuffix), kRecordHead, *files_[0]);
    record_->Write(record);
    record_->Flush();
    placedIds.push_back(IdentityOf(record_->Status()));
    std::vector<ReplacementFile*> members = files_;
    members.push_back(record_.get());

    // Names of the files that keep what the step replaces or removes, and the journal.
    had_.clear();
    backups_.clear();
    staleBackups_.clear();
    staleNow_.clear();
    std::vector<std::string>& stale = staleNow_;
    std::string text = std::string(kJournalHeadV2) + '\0';
    for (size_t i = 0; i < members.size(); ++i) {
        ReplacementFile* f = members[i];
        struct stat was {};
        had_.push_back(StatAt(f->WrittenPath(), was) == 0 && S_ISREG(was.st_mode));
        backups_.push_back(JoinPath(ParentOf(f->WrittenPath()), HiddenName(f->WrittenPath(), kBackupSuffix)));
        if (ParentOf(f->Target()) != folder) throw FileError(0, "Cannot write " + EscapeForMessage(f->Target()) + ": it is not beside " + EscapeForMessage(first));
        for (const std::string& field : {std::string("R"), std::string(had_.back() ? "1" : "0"),
                                         FileName(f->Target()), JournalField(folder, f->TemporaryPath()),
                                         JournalField(folder, backups_.back()), IdentityField(placedIds[i])})
            text += field + '\0';
    }
    for (const std::string& s : stale_) {
        if (!Exists(s)) continue;
        // Refused before anything is kept aside, which the kernel would refuse half way.
        if (!MayChangeEntry(s))
            throw FileError(0, "Cannot remove " + EscapeForMessage(s) + ": it is " + StickyBitRefusal(s, "remove"));
        stale.push_back(s);
        staleBackups_.push_back(JoinPath(ParentOf(s), HiddenName(s, kBackupSuffix)));
        if (ParentOf(s) != folder) throw FileError(0, "Cannot remove " + EscapeForMessage(s) + ": it is not beside " + EscapeForMessage(first));
        for (const std::string& field : {std::string("D"), FileName(s), JournalField(folder, staleBackups_.back())})
            text += field + '\0';
    }

    // The journal is in place, flushed and held before anything is touched.
    {
        std::string temp;
        int fd = -1;
        for (int attempt = 0; fd < 0; ++attempt) {
            temp = JoinPath(folder, HiddenName(journal, kTempSuffix));
            fd = OpenAt(temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 && (errno != EEXIST || attempt >= 100))
                throw FileError(0, "Cannot write " + EscapeForMessage(first) + ": " + Why(errno));
            // A reader's clean-up takes a temporary file nobody holds.
            if (fd >= 0 && !HoldsLockOf(fd, temp)) {
                ::close(fd);
                fd = -1;
                if (attempt >= 100) throw FileError(0, "Cannot write " + EscapeForMessage(first) + ": its journal was taken away");
            }
        }
        // Whoever may write the master may finish or undo the step a kill leaves.
        const struct stat master = files_[0]->Status();
        LikeMaster(fd, master.st_uid, master.st_gid, master.st_mode);
        ShareWithFolderGroup(fd, folder);
        int err = WriteAll(fd, text);
        if (!err && ::fsync(fd) != 0) err = errno;
        if (!err && RenameAt(temp, journal) != 0) err = errno;
        if (err) {
            UnlinkAt(temp);
            ::close(fd);
            throw FileError(0, "Cannot write " + EscapeForMessage(first) + ": " + Why(err));
        }
        journalFd_ = fd;
    }
    journal_ = journal;
    SyncFolder(folder);

    size_t placed = 0;
    std::vector<std::string> touched{journal_};
    try {
        for (size_t i = 0; i < members.size(); ++i) {
            ReplacementFile& f = *members[i];
            touched.push_back(f.WrittenPath());
            if (!had_[i]) continue;
            int err = HookSays(FileStep::Keep, f.Target());
            if (!err && LinkAt(f.WrittenPath(), backups_[i]) != 0) {
                err = errno;
                // Without hard links the file itself moves aside.
                if (err != EEXIST && err != ENOSPC && err != EIO && RenameAt(f.WrittenPath(), backups_[i]) == 0)
                    err = 0;
            }
            if (err) throw FileError(0, "Cannot write " + EscapeForMessage(f.Target()) + ": " + Why(err));
        }
        for (size_t j = 0; j < stale.size(); ++j) {
            touched.push_back(stale[j]);
            int err = HookSays(FileStep::Remove, stale[j]);
            if (!err && RenameAt(stale[j], staleBackups_[j]) != 0) err = errno;
            if (err) throw FileError(0, "Cannot remove " + EscapeForMessage(stale[j]) + ": " + Why(err));
        }
        SyncFolders(touched);
        for (ReplacementFile* f : members) {
            int err = HookSays(FileStep::Place, f->Target());
            if (!err) err = f->Place();
            if (err) throw FileError(0, "Cannot write " + EscapeForMessage(f->Target()) + ": " + Why(err));
            ++placed;
        }
        SyncFolders(touched);
        const std::string mark = std::string(kJournalDone) + '\0';
        int err = WriteAll(journalFd_, mark);
        if (!err && ::fsync(journalFd_) != 0) err = errno;
        if (err) {
            // The step is undone: the journal must not say otherwise.
            if (::ftruncate(journalFd_, static_cast<off_t>(text.size())) == 0) ::fsync(journalFd_);
            throw FileError(0, "Cannot write " + EscapeForMessage(first) + ": " + Why(err));
        }
    } catch (const FileError& e) {
        const std::string more = Undo(placed);
        if (more.empty()) throw;
        throw FileError(e.Number(), e.Description() + more);
    }

    // The new set is in place; what kept the earlier one goes. A lock file made before there
    // was a master takes the new master's permissions.
    done_ = true;
    (own ? own.get() : lock_)->FitToMaster();
    for (ReplacementFile* f : members) {
        f->Placed();
    }
    std::string unflushed;
    if (const int err = HookSays(FileStep::Finish, journal_)) unflushed = Why(err);
    for (const std::string& b : backups_) UnlinkAt(b);
    for (const std::string& b : staleBackups_) UnlinkAt(b);
    if (unflushed.empty()) {
        try {
            SyncFolders(touched);
        } catch (const FileError& e) {
            unflushed = e.Description();
        }
    }
    UnlinkAt(journal_);
    ::close(journalFd_);
    journalFd_ = -1;
    if (unflushed.empty()) {
        try {
            SyncFolder(folder);
        } catch (const FileError& e) {
            unflushed = e.Description();
        }
    }
    // Written, and so reported: only the flush to disk is in doubt.
    if (!unflushed.empty())
        throw SetNotFlushed(0, EscapeForMessage(first) + " and the files of its set were written, but the folder " +
                                   EscapeForMessage(folder) + " could not be flushed to disk: " + unflushed);
}

// Puts the earlier set back after a failed step; the new files go back to their temporary
// names, so that Commit can be tried again. Returns "" or what could not be put back (the
// journal then stays for RecoverFileSetsOf).
std::string FileSet::Undo(size_t placed) {
    std::vector<ReplacementFile*> members = files_;
    if (record_) members.push_back(record_.get());
    std::string failure;
    auto note = [&](const std::string& path, int err) {
        if (failure.empty()) failure = "; " + EscapeForMessage(path) + " could not be put back (" + Why(err) + ")";
    };
    for (size_t i = placed; i-- > 0;) {
        ReplacementFile& f = *members[i];
        if (const int err = f.TakeBack()) note(f.WrittenPath(), err);
    }
    for (size_t i = 0; i < members.size() && i < had_.size() && failure.empty(); ++i) {
        if (!had_[i] || !Exists(backups_[i])) continue;
        if (RenameAt(backups_[i], members[i]->WrittenPath()) != 0) note(members[i]->WrittenPath(), errno);
        UnlinkAt(backups_[i]);
    }
    for (size_t j = 0; j < staleNow_.size() && failure.empty(); ++j) {
        if (!Exists(staleBackups_[j])) continue;
        if (RenameAt(staleBackups_[j], staleNow_[j]) != 0) note(staleNow_[j], errno);
    }
    if (failure.empty()) {
        try {
            std::vector<std::string> touched{journal_};
            for (ReplacementFile* f : members) touched.push_back(f->WrittenPath());
            for (const std::string& s : staleNow_) touched.push_back(s);
            SyncFolders(touched);
        } catch (const FileError&) {
            // The earlier set is back in the folder; only its flush is in doubt.
        }
        UnlinkAt(journal_);
    }
    ::close(journalFd_);
    journalFd_ = -1;
    return failure;
}

}  // namespace velk
