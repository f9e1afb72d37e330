#include "project/ParamMove.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/Folders.h"
#include "common/HeldFolder.h"
#include "common/OwnFiles.h"
#include "common/ReplacementFile.h"
#include "common/Sha256.h"
#include "entry/AutosaveLock.h"

namespace fs = std::filesystem;

namespace velk {

namespace {

std::function<void(const std::string&, size_t)>& Hook() {
    static std::function<void(const std::string&, size_t)> hook;
    return hook;
}

void Step(const char* step, size_t index) {
    if (Hook()) Hook()(step, index);
}

constexpr const char* kJournalPrefix = ".param-move.";
constexpr const char* kJournalSuffix = ".journal";
constexpr const char* kStagingSuffix = ".new";
constexpr const char* kJournalMark = "VELK Param folder move 1";

std::function<int()>& JournalRemovalFailure() {
    static std::function<int()> failure;
    return failure;
}

// Marks the journal open on fd with its phase (its first byte), flushed to disk.
bool MarkJournal(int fd, char phase) { return ::pwrite(fd, &phase, 1, 0) == 1 && ::fsync(fd) == 0; }

std::string Why(int err) { return std::strerror(err); }

// Why the kernel refused a step; while root acts as a user, whom it acted as too.
std::string Refusal(int err) {
    const std::string note = ActingNote();
    return note.empty() ? Why(err) : Why(err) + "." + note;
}

// A Param folder holds project files and the autosave file; whatever else a user keeps there
// moves too, up to this size.
constexpr std::uintmax_t kMaxMovedFileBytes = std::uintmax_t(256) << 20;
constexpr const char* kMovedKind = "a file of a 'Param' folder";
constexpr const char* kJournalKind = "the journal of a move of the 'Param' folder";

// Moved files go through memory a block at a time, however large they are.
constexpr size_t kMoveBlockBytes = size_t(1) << 20;

FileToRead OpenMoved(const std::string& path) { return FileToRead(path, kMaxMovedFileBytes, kMovedKind); }

// Reads a moved file block by block into each (which may throw); returns what it read.
template <class Each>
ParamMoveRead ReadInBlocks(FileToRead& in, Each each) {
    std::string block(kMoveBlockBytes, '\0');
    Sha256 digest;
    ParamMoveRead read;
    for (size_t n; (n = in.Read(block.data(), block.size())) > 0;) {
        const std::string_view got(block.data(), n);
        digest.Add(got);
        read.size += n;
        each(got);
    }
    read.digest = digest.Finish();
    return read;
}

ParamMoveRead ReadOf(const std::string& path) {
    FileToRead in = OpenMoved(path);
    return ReadInBlocks(in, [](std::string_view) {});
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A journal line holds any path: backslashes and line ends are escaped.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) return false;
        if (s[i] == '\\')
            out += '\\';
        else if (s[i] == 'n')
            out += '\n';
        else
            return false;
    }
    return true;
}

std::string JournalText(const ParamMoveJournal& j) {
    std::string t;
    t += j.phase;
    t += '\n';
    t += std::string(kJournalMark) + "\n";
    t += std::to_string(j.pid) + "\n";
    t += Escape(j.registered) + "\n" + Escape(j.source) + "\n" + Escape(j.target) + "\n";
    t += j.madeTarget ? "1\n" : "0\n";
    t += std::to_string(j.entries.size()) + "\n";
    for (const auto& e : j.entries) t += std::string(e.replaces ? "R " : "A ") + Escape(e.name) + "\n";
    t += "end\n";
    return t;
}

}  // namespace

// Only a whole journal of this program's making is acted on: names stay inside their folders.
bool ParseParamMoveJournal(const std::string& text, ParamMoveJournal& j) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        if (nl == std::string::npos) return false;
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    if (lines.size() < 9 || lines[1] != kJournalMark || lines.back() != "end") return false;
    if (lines[0] != "P" && lines[0] != "M" && lines[0] != "F" && lines[0] != "U") return false;
    j.phase = lines[0][0];
    try {
        j.pid = std::stol(lines[2]);
        const unsigned long count = std::stoul(lines[7]);
        if (count != lines.size() - 9) return false;
    } catch (const std::exception&) {
        return false;
    }
    if (!Unescape(lines[3], j.registered) || !Unescape(lines[4], j.source) || !Unescape(lines[5], j.target))
        return false;
    if (!fs::path(j.source).is_absolute() || !fs::path(j.target).is_absolute()) return false;
    if (lines[6] != "0" && lines[6] != "1") return false;
    j.madeTarget = lines[6] == "1";
    j.entries.clear();
    for (size_t i = 8; i + 1 < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.size() < 3 || (l[0] != 'R' && l[0] != 'A') || l[1] != ' ') return false;
        ParamMoveJournal::Entry e;
        e.replaces = l[0] == 'R';
        if (!Unescape(l.substr(2), e.name) || !IsSafeFileNamePart(e.name)) return false;
        j.entries.push_back(e);
    }
    return true;
}

namespace {

// A file name holds 255 bytes at most: a long name is cut in the hidden names.
std::string HiddenName(const std::string& name, long pid, const char* what) {
    std::string n = name.size() > 200 ? name.substr(0, 200) : name;
    return "." + n + "." + std::to_string(pid) + what;
}

// A move's folders are held once and their names looked at only there, never through a link:
// a folder swapped for a link after that leads nowhere.
bool StatAt(const HeldFolder& dir, const std::string& name, struct stat& st) {
    return ::fstatat(dir.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool Exists(const HeldFolder& dir, const std::string& name) {
    struct stat st {};
    return StatAt(dir, name, st);
}

bool IsFile(const HeldFolder& dir, const std::string& name) {
    struct stat st {};
    return StatAt(dir, name, st) && S_ISREG(st.st_mode);
}

bool IsFileOrLink(const HeldFolder& dir, const std::string& name) {
    struct stat st {};
    return StatAt(dir, name, st) && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

// Each change in a folder is made as the user who arranged the way there: root's steps in a
// user's folder are the user's, and the kernel refuses what the user could not do.
class AsArranger {
public:
    explicit AsArranger(const HeldFolder& dir) : as_(dir.Arranger(), dir.Path()) {}

private:
    ActAs as_;
};

bool SameBytes(const HeldFolder& da, const HeldFolder& db, const std::string& name) {
    try {
        if (!IsFile(da, name) || !IsFile(db, name)) return false;
        FileToRead x = OpenMoved(da.Show(name)), y = OpenMoved(db.Show(name));
        if (x.Size() != y.Size()) return false;
        std::string bx(kMoveBlockBytes, '\0'), by(kMoveBlockBytes, '\0');
        for (;;) {
            const size_t n = x.Read(bx.data(), bx.size()), m = y.Read(by.data(), by.size());
            if (n != m || std::memcmp(bx.data(), by.data(), n) != 0) return false;
            if (n < bx.size()) return true;
        }
    } catch (const FileError&) {
        return false;
    }
}

void Unlink(const HeldFolder& dir, const std::string& name, const char* action) {
    // A folder that cannot be written refuses even the removal of a file that is not there.
    if (!Exists(dir, name)) return;
    AsArranger as(dir);
    if (::unlinkat(dir.Fd(), name.c_str(), 0) != 0 && errno != ENOENT)
        throw FileError(0, std::string(action) + " " + EscapeForMessage(dir.Show(name)) + ": " + Refusal(errno));
}

// What a failed step made is taken back as far as it can be; the failure is what is told.
void UnlinkQuietly(const HeldFolder& dir, const std::string& name) {
    AsArranger as(dir);
    ::unlinkat(dir.Fd(), name.c_str(), 0);
}

// A file of the target that the move would replace must be one that can be replaced.
void CheckTargetFile(const HeldFolder& dir, const std::string& name) {
    if (!IsFile(dir, name)) return;
    AsArranger as(dir);
    CheckReplaceable(dir.Show(name), dir.Show(name));
}

// Copies the moved file from as a new file name in dir, flushed to disk, with what from has
// besides its bytes (owner, permissions, ACLs, extended attributes, as far as the folder's
// arranger may give them); returns what it read of from.
ParamMoveRead WriteCopy(const HeldFolder& dir, const std::string& name, const std::string& shownAs,
                        const std::string& from) {
    FileToRead in = OpenMoved(from);
    AsArranger as(dir);
    const int at = dir.Fd();
    auto fail = [&](int err) { return FileError(0, "Cannot write " + EscapeForMessage(shownAs) + ": " + Refusal(err)); };
    // Made anew at its name, never through what another put there (a link would lead the
    // copy into a file of theirs).
    if (::unlinkat(at, name.c_str(), 0) != 0 && errno != ENOENT && errno != ENOTDIR) throw fail(errno);
    const int fd = ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) throw UnreachableFolder("Cannot write", shownAs);
        throw fail(err);
    }
    ParamMoveRead read;
    try {
        read = ReadInBlocks(in, [&](std::string_view got) {
            if (const int err = WriteAll(fd, got)) throw fail(err);
        });
        if (::fchmod(fd, 0644) != 0) throw fail(errno);
        KeepAttributes(from, fd, shownAs);
        if (::fsync(fd) != 0) throw fail(errno);
    } catch (const FileError&) {
        ::close(fd);
        ::unlinkat(at, name.c_str(), 0);
        throw;
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlinkat(at, name.c_str(), 0);
        throw fail(err);
    }
    return read;
}

// Lets go of a folder's autosave lock: the one this copy holds, or one that no running copy holds.
void DropLock(AutosaveLock* held, const std::string& folder) {
    if (held) {
        held->Release();
        return;
    }
    if (!FolderExists(folder)) return;
    AutosaveLock stale;
    if (stale.Take(folder) == AutosaveLock::Outcome::Ours) stale.Release();
}

void FlushFolder(const HeldFolder& dir, std::vector<std::string>& problems) {
    try {
        dir.Sync();
    } catch (const FileError& e) {
        problems.push_back(e.Description());
    }
}

// The folder of a move as it is now; nothing when it is not there (nothing of the move's is).
HeldFolderPtr HoldIfThere(const std::string& folder, std::vector<std::string>& problems) {
    if (!FolderExists(folder)) return nullptr;
    try {
        return HoldFolder(folder, "Cannot write", folder);
    } catch (const FileError& e) {
        problems.push_back(e.Description());
        return nullptr;
    }
}

// Removes the held folder when it is empty: from the folder above it, only while its name there
// still leads to it, as the user who arranged the way to that one.
bool RemoveEmptyFolder(const HeldFolder& folder) {
    std::string path = folder.Path();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const fs::path p(path);
    const std::string name = p.filename().string();
    HeldFolderPtr parent;
    try {
        parent = HoldFolder(p.parent_path().string(), "Cannot delete", path);
    } catch (const FileError&) {
        return false;
    }
    AsArranger as(*parent);
    struct stat named {};
    const struct stat held = folder.Status();
    return StatAt(*parent, name, named) && named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
           ::unlinkat(parent->Fd(), name.c_str(), AT_REMOVEDIR) == 0;
}

// The target as it was: latest first, the files replaced back at their names, those added gone.
void UndoEntry(const ParamMoveJournal& j, const ParamMoveJournal::Entry& e, const HeldFolder* source,
               const HeldFolder& target) {
    const std::string kept = j.KeptName(e);
    Unlink(target, j.CopyName(e), "Cannot delete");
    if (e.replaces) {
        if (!Exists(target, kept)) return;
        {
            AsArranger as(target);
            if (::renameat(target.Fd(), kept.c_str(), target.Fd(), e.name.c_str()) != 0)
                throw FileError(0, "Cannot put back " + EscapeForMessage(target.Show(e.name)) + " from " +
                                       EscapeForMessage(target.Show(kept)) + ": " + Refusal(errno));
        }
        // Two names of one file (kept aside, not yet replaced): the rename leaves both.
        Unlink(target, kept, "Cannot delete");
    } else if (source && SameBytes(target, *source, e.name)) {
        Unlink(target, e.name, "Cannot delete");
    }
}

// The move holds: the file replaced goes, and the original once its copy is whole in place.
void FinishEntry(const ParamMoveJournal& j, const ParamMoveJournal::Entry& e, const HeldFolder* source,
                 const HeldFolder* target) {
    if (!target) return;
    Unlink(*target, j.CopyName(e), "Cannot delete");
    Unlink(*target, j.KeptName(e), "Cannot delete");
    if (source && SameBytes(*source, *target, e.name)) Unlink(*source, e.name, "Cannot delete");
}

std::vector<std::string> Undo(const ParamMoveJournal& j, HeldFolderPtr source, HeldFolderPtr target,
                              AutosaveLock* sourceLock, AutosaveLock* targetLock) {
    std::vector<std::string> problems;
    if (!source) source = HoldIfThere(j.source, problems);
    if (!target) target = HoldIfThere(j.target, problems);
    if (!problems.empty()) return problems;
    if (target) {
        for (auto it = j.entries.rbegin(); it != j.entries.rend(); ++it) {
            try {
                UndoEntry(j, *it, source.get(), *target);
            } catch (const FileError& e) {
                problems.push_back(e.Description());
            }
        }
        FlushFolder(*target, problems);
    }
    DropLock(targetLock, j.target);
    DropLock(sourceLock, j.source);
    if (j.madeTarget && problems.empty() && target) RemoveEmptyFolder(*target);  // only when it is empty again
    return problems;
}

std::vector<std::string> Finish(const ParamMoveJournal& j) {
    std::vector<std::string> problems;
    const HeldFolderPtr source = HoldIfThere(j.source, problems), target = HoldIfThere(j.target, problems);
    if (!problems.empty()) return problems;
    for (const auto& e : j.entries) {
        try {
            FinishEntry(j, e, source.get(), target.get());
        } catch (const FileError& e) {
            problems.push_back(e.Description());
        }
    }
    if (target) FlushFolder(*target, problems);
    DropLock(nullptr, j.target);
    if (source) {
        FlushFolder(*source, problems);
        DropLock(nullptr, j.source);
        RemoveEmptyFolder(*source);
    }
    return problems;
}

std::string Joined(const std::vector<std::string>& problems) {
    std::string s;
    for (const auto& p : problems) s += (s.empty() ? "" : "; ") + p;
    return s;
}

// Opens and locks a file of a move that no running copy holds; nothing when one does (or it
// is gone). A file that is no journal (a folder, a pipe, one far too large) is refused, named.
std::optional<FileToRead> LockAbandoned(const std::string& path) {
    FileToRead::Options options;
    options.followLinks = false;
    std::optional<FileToRead> file = FileToRead::OpenIfThere(path, kMaxJournalBytes, kJournalKind, options);
    if (file && !HoldsLockOf(file->Fd(), path)) file.reset();
    return file;
}

// Removes a journal; false when it stays.
bool RemoveJournal(const HeldFolder& dir, const std::string& name) {
    if (JournalRemovalFailure()) {
        if (const int err = JournalRemovalFailure()()) {
            errno = err;
            return false;
        }
    }
    AsArranger as(dir);
    return ::unlinkat(dir.Fd(), name.c_str(), 0) == 0 || errno == ENOENT;
}

// Marks a journal read through another descriptor (whose lock this copy holds).
bool MarkJournalAt(const HeldFolder& dir, const std::string& name, char phase) {
    AsArranger as(dir);
    const int fd = ::openat(dir.Fd(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool marked = MarkJournal(fd, phase);
    ::close(fd);
    return marked;
}

}  // namespace

std::string ParamMoveJournal::CopyName(const Entry& e) const { return HiddenName(e.name, pid, ".moving"); }
std::string ParamMoveJournal::KeptName(const Entry& e) const { return HiddenName(e.name, pid, ".kept"); }
std::string ParamMoveJournal::CopyPath(const Entry& e) const { return JoinPath(target, CopyName(e)); }
std::string ParamMoveJournal::KeptPath(const Entry& e) const { return JoinPath(target, KeptName(e)); }

void SetParamMoveHook(std::function<void(const std::string&, size_t)> hook) { Hook() = std::move(hook); }

void SetParamMoveJournalRemovalFailure(std::function<int()> failure) { JournalRemovalFailure() = std::move(failure); }

ParamMove::ParamMove(std::string source, std::string target, std::vector<std::string> names, std::string registered,
                     std::string journalFolder, AutosaveLock* sourceLock, AutosaveLock* targetLock)
    : journalFolder_(std::move(journalFolder)), sourceLock_(sourceLock), targetLock_(targetLock) {
    j_.pid = static_cast<long>(::getpid());
    j_.registered = std::move(registered);
    j_.source = std::move(source);
    j_.target = std::move(target);
    j_.madeTarget = !FolderExists(j_.target);
    for (std::string& name : names) {
        ParamMoveJournal::Entry e;
        e.name = std::move(name);
        j_.entries.push_back(std::move(e));
    }
    read_.resize(j_.entries.size());
    kept_.assign(j_.entries.size(), false);
    journalName_ = kJournalPrefix + std::to_string(j_.pid) + kJournalSuffix;
    journal_ = JoinPath(journalFolder_, journalName_);
}

ParamMove::~ParamMove() {
    // A journal not ended stays for RecoverParamMoves; the lock ends with the file's last descriptor.
    if (fd_ >= 0) ::close(fd_);
}

void ParamMove::Begin() {
    MakeDirectories(journalFolder_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    journals_ = HoldFolder(journalFolder_, "Cannot write", journal_);
    // A Param folder that is not there moves no files: the target is made, and registered.
    source_ = FolderExists(j_.source) ? HoldFolder(j_.source, "Cannot read", j_.source) : nullptr;
    if (!j_.madeTarget) {
        target_ = HoldFolder(j_.target, "Cannot write", j_.target);
        // Only a file is replaced; anything else in the way makes putting the copy in place fail.
        for (ParamMoveJournal::Entry& e : j_.entries) e.replaces = IsFileOrLink(*target_, e.name);
    }
    {
        // Written whole and locked under another name first: no other copy ever sees a journal
        // that is not whole, or one that no running copy holds while its move runs.
        const HeldFolder& dir = *journals_;
        AsArranger as(dir);
        const std::string staging = kJournalPrefix + std::to_string(j_.pid) + kStagingSuffix;
        ::unlinkat(dir.Fd(), staging.c_str(), 0);
        const int fd = ::openat(dir.Fd(), staging.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) throw FileError(0, "Cannot write " + EscapeForMessage(journal_) + ": " + Refusal(errno));
        const std::string text = JournalText(j_);
        int err = ::flock(fd, LOCK_EX) != 0 ? errno : WriteAll(fd, text);
        if (err == 0 && (::fsync(fd) != 0 || ::renameat(dir.Fd(), staging.c_str(), dir.Fd(), journalName_.c_str()) != 0))
            err = errno;
        if (err) {
            ::unlinkat(dir.Fd(), staging.c_str(), 0);
            ::close(fd);
            throw FileError(0, "Cannot write " + EscapeForMessage(journal_) + ": " + Refusal(err));
        }
        fd_ = fd;
    }
    journals_->Sync();
    Step("journal", 0);
    if (j_.madeTarget) {
        MakeFolder(j_.target);
        target_ = HoldFolder(j_.target, "Cannot write", j_.target);
    }
}

void ParamMove::Copy(size_t i) {
    const auto& e = j_.entries[i];
    const HeldFolder& target = *target_;
    const std::string from = JoinPath(j_.source, e.name), copy = j_.CopyName(e);
    if (!kept_[i]) CheckTargetFile(target, e.name);
    read_[i] = WriteCopy(target, copy, target.Show(e.name), from);
    if (ReadOf(target.Show(copy)) != read_[i]) {
        UnlinkQuietly(target, copy);
        throw FileError(0, "The copy of " + EscapeForMessage(from) + " is not whole.");
    }
    Step("copy", i);
}

void ParamMove::Place(size_t i) {
    const auto& e = j_.entries[i];
    const HeldFolder& target = *target_;
    const std::string from = JoinPath(j_.source, e.name), to = target.Show(e.name);
    const std::string copy = j_.CopyName(e), kept = j_.KeptName(e);
    if (e.replaces) {
        if (!kept_[i]) {
            // Kept under a hidden name (no listing takes it) until the move holds.
            Unlink(target, kept, "Cannot write");
            CheckTargetFile(target, e.name);
            bool linked;
            {
                AsArranger as(target);
                linked = ::linkat(target.Fd(), e.name.c_str(), target.Fd(), kept.c_str(), 0) == 0;
            }
            if (!linked) WriteCopy(target, kept, target.Show(kept), to);
            target.Sync();
            kept_[i] = true;
            Step("kept", i);
        }
    } else if (IsFileOrLink(target, e.name)) {
        throw FileError(0, "Cannot write " + EscapeForMessage(to) + ": a file of that name came into the folder during the move.");
    }
    // Put in place by an earlier try: copied again, from the file as it was read then.
    if (!Exists(target, copy) && WriteCopy(target, copy, to, from) != read_[i]) {
        UnlinkQuietly(target, copy);
        throw FileError(0, "Cannot write " + EscapeForMessage(to) + ": " + EscapeForMessage(from) + " changed during the move.");
    }
    {
        AsArranger as(target);
        if (::renameat(target.Fd(), copy.c_str(), target.Fd(), e.name.c_str()) != 0)
            throw FileError(0, "Cannot write " + EscapeForMessage(to) + ": " + Refusal(errno));
    }
    target.Sync();
    Step("place", i);
    if (ReadOf(to) != read_[i]) throw FileError(0, "The copy of " + EscapeForMessage(from) + " at " + EscapeForMessage(to) + " is not whole.");
}

void ParamMove::Moved() {
    if (!MarkJournal(fd_, 'M'))
        throw FileError(0, "Cannot write " + EscapeForMessage(journal_) + ": " + Why(errno ? errno : ENOSPC));
    j_.phase = 'M';
    Step("moved", 0);
}

void ParamMove::RemoveOriginal(size_t i) {
    FinishEntry(j_, j_.entries[i], source_.get(), target_.get());
    Step("remove", i);
}

void ParamMove::End(char phase) {
    if (fd_ < 0) return;
    // Marked first: a journal that cannot be removed is known at the next start as one of a
    // move that ended and was told, not as one that a kill broke off.
    MarkJournal(fd_, phase);
    j_.phase = phase;
    if (RemoveJournal(*journals_, journalName_)) {
        try {
            journals_->Sync();
        } catch (const FileError&) {
            // The move is whole either way; a journal that comes back is marked as ended.
        }
    }
    ::close(fd_);
    fd_ = -1;
}

bool ParamMove::Run(const Attempt& attempt, const Register& registerTarget, const Register& registerBack) {
    auto undo = [&] {
        // A move whose journal was never written changed nothing anywhere.
        if (fd_ < 0) {
            DropLock(targetLock_, j_.target);
            DropLock(sourceLock_, j_.source);
            return false;
        }
        const bool undone = attempt([&] {
            const auto problems = Undo(j_, source_, target_, sourceLock_, targetLock_);
            if (!problems.empty()) throw FileError(0, Joined(problems));
        });
        // Given up: the journal stays, and the next start puts back what is still out of place.
        if (undone) End('U');
        return false;
    };
    if (!attempt([&] { Begin(); })) return undo();
    for (size_t i = 0; i < j_.entries.size(); ++i)
        if (!attempt([&] { Copy(i); })) return undo();
    for (size_t i = 0; i < j_.entries.size(); ++i)
        if (!attempt([&] { Place(i); })) return undo();
    if (!registerTarget()) return undo();
    // Unless the new folder is marked registered in the journal, a kill would undo the move
    // while originals are being removed. Without the mark the old registration comes back; when
    // even that fails the target stays registered and the move goes on (as a restart would).
    if (!attempt([&] { Moved(); }) && registerBack()) return undo();
    for (size_t i = 0; i < j_.entries.size(); ++i)
        attempt([&] { RemoveOriginal(i); });  // one that cannot be removed is left in the old folder
    return true;
}

bool ParamMove::RemoveSource() {
    DropLock(sourceLock_, j_.source);
    const bool removed = (source_ && RemoveEmptyFolder(*source_)) || !FolderExists(j_.source);
    DropLock(targetLock_, j_.target);
    End('F');
    return removed;
}

std::vector<RecoveredMove> RecoverParamMoves(const std::string& journalFolder, const std::string& registered) {
    std::vector<RecoveredMove> moves;
    HeldFolderPtr journals;
    if (!FolderExists(journalFolder)) return moves;
    try {
        journals = HoldFolder(journalFolder, "Cannot read", journalFolder);
    } catch (const FileError&) {
        return moves;  // as a folder that cannot be listed: nothing of the program's is found there
    }
    std::vector<std::string> names;
    for (const std::string& name : journals->Names())
        if (name.rfind(kJournalPrefix, 0) == 0) names.push_back(name);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = journals->Show(name);
        const bool staging = EndsWith(name, kStagingSuffix);
        if (!staging && !EndsWith(name, kJournalSuffix)) continue;
        ParamMoveJournal j;
        RecoveredMove r;
        std::optional<FileToRead> file;
        std::string text;
        try {
            file = LockAbandoned(path);
            if (!file) continue;  // a move under way, or gone meanwhile
            if (staging) {
                // A journal that a killed copy never finished writing: no file was touched yet.
                UnlinkQuietly(*journals, name);
                continue;
            }
            text = file->ReadRest();
        } catch (const FileError& e) {
            r.problems.push_back("The journal " + EscapeForMessage(path) + " of an interrupted move cannot be read: " + e.Description());
            moves.push_back(std::move(r));
            continue;
        }
        const bool whole = ParseParamMoveJournal(text, j);
        if (whole && (j.phase == 'F' || j.phase == 'U')) {
            // A move that ended and was told: only its journal was left. Nothing to say or redo.
            if (RemoveJournal(*journals, name)) {
                std::vector<std::string> ignored;
                FlushFolder(*journals, ignored);
            }
            continue;
        }
        if (!whole) {
            r.problems.push_back("The journal " + EscapeForMessage(path) + " of an interrupted move cannot be read.");
        } else {
            r.source = j.source;
            r.target = j.target;
            // Registered in the new place (a new registration, or the journal's mark): finished.
            r.finished = j.phase == 'M' || (registered == j.target && j.registered != j.target);
            r.problems = r.finished ? Finish(j) : Undo(j, nullptr, nullptr, nullptr, nullptr);
            // Told once: marked first, a journal that cannot be removed is not acted on again.
            if (r.problems.empty() && MarkJournalAt(*journals, name, r.finished ? 'F' : 'U') &&
                RemoveJournal(*journals, name)) {
                std::vector<std::string> ignored;
                FlushFolder(*journals, ignored);
            }
        }
        moves.push_back(std::move(r));
    }
    return moves;
}

}  // namespace velk
