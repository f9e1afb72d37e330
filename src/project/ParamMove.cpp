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

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/Folders.h"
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

// Removes a journal; false when it stays.
bool RemoveJournal(const std::string& path) {
    if (JournalRemovalFailure()) {
        if (const int err = JournalRemovalFailure()()) {
            errno = err;
            return false;
        }
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// Marks the journal open on fd with its phase (its first byte), flushed to disk.
bool MarkJournal(int fd, char phase) { return ::pwrite(fd, &phase, 1, 0) == 1 && ::fsync(fd) == 0; }

// The same for a journal read through another descriptor (whose lock this copy holds).
bool MarkJournalAt(const std::string& path, char phase) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool marked = MarkJournal(fd, phase);
    ::close(fd);
    return marked;
}

std::string Why(int err) { return std::strerror(err); }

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

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFileOrLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

bool SameBytes(const std::string& a, const std::string& b) {
    try {
        if (!IsFile(a) || !IsFile(b)) return false;
        FileToRead x = OpenMoved(a), y = OpenMoved(b);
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

void Unlink(const std::string& path, const char* action) {
    // A folder that cannot be written refuses even the removal of a file that is not there.
    if (!Exists(path)) return;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw FileError(0, std::string(action) + " " + EscapeForMessage(path) + ": " + Why(errno));
}

// A file of the target that the move would replace must be one that can be replaced.
void CheckTargetFile(const std::string& to) {
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode)) CheckReplaceable(to, to);
}

// Copies the moved file from as a new file, flushed to disk, with what from has besides its
// bytes (owner, permissions, ACLs, extended attributes); returns what it read of from.
ParamMoveRead WriteCopy(const std::string& path, const std::string& shownAs, const std::string& from) {
    FileToRead in = OpenMoved(from);
    // Made anew at its name, never through what another put there (a link would lead the
    // copy into a file of theirs).
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
        throw FileError(0, "Cannot write " + EscapeForMessage(shownAs) + ": " + Why(errno));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) throw UnreachableFolder("Cannot write", shownAs);
        throw FileError(0, "Cannot write " + EscapeForMessage(shownAs) + ": " + Why(err));
    }
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(path.c_str());
        throw FileError(0, "Cannot write " + EscapeForMessage(shownAs) + ": " + Why(err));
    };
    ParamMoveRead read;
    try {
        read = ReadInBlocks(in, [&](std::string_view got) {
            if (const int err = WriteAll(fd, got))
                throw FileError(0, "Cannot write " + EscapeForMessage(shownAs) + ": " + Why(err));
        });
        if (::fchmod(fd, 0644) != 0) throw FileError(0, "Cannot write " + EscapeForMessage(shownAs) + ": " + Why(errno));
        KeepAttributes(from, fd, shownAs);
    } catch (const FileError&) {
        ::close(fd);
        ::unlink(path.c_str());
        throw;
    }
    if (::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(path.c_str());
        throw FileError(0, "Cannot write " + EscapeForMessage(shownAs) + ": " + Why(err));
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

void FlushFolder(const std::string& folder, std::vector<std::string>& problems) {
    try {
        SyncFolder(folder);
    } catch (const FileError& e) {
        problems.push_back(e.Description());
    }
}

// The target as it was: latest first, the files replaced back at their names, those added gone.
void UndoEntry(const ParamMoveJournal& j, const ParamMoveJournal::Entry& e) {
    const std::string to = JoinPath(j.target, e.name), kept = j.KeptPath(e);
    Unlink(j.CopyPath(e), "Cannot delete");
    if (e.replaces) {
        if (!Exists(kept)) return;
        if (::rename(kept.c_str(), to.c_str()) != 0)
            throw FileError(0, "Cannot put back " + EscapeForMessage(to) + " from " + EscapeForMessage(kept) + ": " + Why(errno));
        // Two names of one file (kept aside, not yet replaced): the rename leaves both.
        Unlink(kept, "Cannot delete");
    } else if (SameBytes(to, JoinPath(j.source, e.name))) {
        Unlink(to, "Cannot delete");
    }
}

// The move holds: the file replaced goes, and the original once its copy is whole in place.
void FinishEntry(const ParamMoveJournal& j, const ParamMoveJournal::Entry& e) {
    const std::string from = JoinPath(j.source, e.name), to = JoinPath(j.target, e.name);
    Unlink(j.CopyPath(e), "Cannot delete");
    Unlink(j.KeptPath(e), "Cannot delete");
    if (SameBytes(from, to)) Unlink(from, "Cannot delete");
}

std::vector<std::string> Undo(const ParamMoveJournal& j, AutosaveLock* sourceLock, AutosaveLock* targetLock) {
    std::vector<std::string> problems;
    for (auto it = j.entries.rbegin(); it != j.entries.rend(); ++it) {
        try {
            UndoEntry(j, *it);
        } catch (const FileError& e) {
            problems.push_back(e.Description());
        }
    }
    if (FolderExists(j.target)) FlushFolder(j.target, problems);
    DropLock(targetLock, j.target);
    DropLock(sourceLock, j.source);
    std::error_code ec;
    if (j.madeTarget && problems.empty()) fs::remove(j.target, ec);  // only when it is empty again
    return problems;
}

std::vector<std::string> Finish(const ParamMoveJournal& j) {
    std::vector<std::string> problems;
    for (const auto& e : j.entries) {
        try {
            FinishEntry(j, e);
        } catch (const FileError& e) {
            problems.push_back(e.Description());
        }
    }
    if (FolderExists(j.target)) FlushFolder(j.target, problems);
    DropLock(nullptr, j.target);
    if (FolderExists(j.source)) {
        FlushFolder(j.source, problems);
        DropLock(nullptr, j.source);
        std::error_code ec;
        fs::remove(j.source, ec);  // only when it is empty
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

}  // namespace

std::string ParamMoveJournal::CopyPath(const Entry& e) const { return JoinPath(target, HiddenName(e.name, pid, ".moving")); }
std::string ParamMoveJournal::KeptPath(const Entry& e) const { return JoinPath(target, HiddenName(e.name, pid, ".kept")); }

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
        const std::string to = JoinPath(j_.target, name);
        // Only a file is replaced; anything else in the way makes putting the copy in place fail.
        e.replaces = IsFileOrLink(to);
        e.name = std::move(name);
        j_.entries.push_back(std::move(e));
    }
    read_.resize(j_.entries.size());
    kept_.assign(j_.entries.size(), false);
    journal_ = JoinPath(journalFolder_, kJournalPrefix + std::to_string(j_.pid) + kJournalSuffix);
}

ParamMove::~ParamMove() {
    // A journal not ended stays for RecoverParamMoves; the lock ends with the file's last descriptor.
    if (fd_ >= 0) ::close(fd_);
}

void ParamMove::Begin() {
    MakeDirectories(journalFolder_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Written whole and locked under another name first: no other copy ever sees a journal
    // that is not whole, or one that no running copy holds while its move runs.
    const std::string staging = JoinPath(journalFolder_, kJournalPrefix + std::to_string(j_.pid) + kStagingSuffix);
    ::unlink(staging.c_str());
    const int fd = ::open(staging.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw FileError(0, "Cannot write " + EscapeForMessage(journal_) + ": " + Why(errno));
    const std::string text = JournalText(j_);
    int err = ::flock(fd, LOCK_EX) != 0 ? errno : WriteAll(fd, text);
    if (err == 0 && (::fsync(fd) != 0 || ::rename(staging.c_str(), journal_.c_str()) != 0)) err = errno;
    if (err) {
        ::unlink(staging.c_str());
        ::close(fd);
        throw FileError(0, "Cannot write " + EscapeForMessage(journal_) + ": " + Why(err));
    }
    fd_ = fd;
    SyncFolder(journalFolder_);
    Step("journal", 0);
    if (j_.madeTarget) MakeFolder(j_.target);
}

void ParamMove::Copy(size_t i) {
    const auto& e = j_.entries[i];
    const std::string from = JoinPath(j_.source, e.name), to = JoinPath(j_.target, e.name), copy = j_.CopyPath(e);
    if (!kept_[i]) CheckTargetFile(to);
    read_[i] = WriteCopy(copy, to, from);
    if (ReadOf(copy) != read_[i]) {
        ::unlink(copy.c_str());
        throw FileError(0, "The copy of " + EscapeForMessage(from) + " is not whole.");
    }
    Step("copy", i);
}

void ParamMove::Place(size_t i) {
    const auto& e = j_.entries[i];
    const std::string from = JoinPath(j_.source, e.name), to = JoinPath(j_.target, e.name);
    const std::string copy = j_.CopyPath(e), kept = j_.KeptPath(e);
    if (e.replaces) {
        if (!kept_[i]) {
            // Kept under a hidden name (no listing takes it) until the move holds.
            Unlink(kept, "Cannot write");
            CheckTargetFile(to);
            if (::link(to.c_str(), kept.c_str()) != 0) CopyFileInBlocks(to, kept, kMaxMovedFileBytes, kMovedKind);
            SyncFolder(j_.target);
            kept_[i] = true;
            Step("kept", i);
        }
    } else if (IsFileOrLink(to)) {
        throw FileError(0, "Cannot write " + EscapeForMessage(to) + ": a file of that name came into the folder during the move.");
    }
    // Put in place by an earlier try: copied again, from the file as it was read then.
    if (!Exists(copy) && WriteCopy(copy, to, from) != read_[i]) {
        ::unlink(copy.c_str());
        throw FileError(0, "Cannot write " + EscapeForMessage(to) + ": " + EscapeForMessage(from) + " changed during the move.");
    }
    if (::rename(copy.c_str(), to.c_str()) != 0) throw FileError(0, "Cannot write " + EscapeForMessage(to) + ": " + Why(errno));
    SyncFolder(j_.target);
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
    FinishEntry(j_, j_.entries[i]);
    Step("remove", i);
}

void ParamMove::End(char phase) {
    if (fd_ < 0) return;
    // Marked first: a journal that cannot be removed is known at the next start as one of a
    // move that ended and was told, not as one that a kill broke off.
    MarkJournal(fd_, phase);
    j_.phase = phase;
    if (RemoveJournal(journal_)) {
        try {
            SyncFolder(journalFolder_);
        } catch (const FileError&) {
            // The move is whole either way; a journal that comes back is marked as ended.
        }
    }
    ::close(fd_);
    fd_ = -1;
}

bool ParamMove::Run(const Attempt& attempt, const Register& registerTarget, const Register& registerBack) {
    auto undo = [&] {
        const bool undone = attempt([&] {
            const auto problems = Undo(j_, sourceLock_, targetLock_);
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
    std::error_code ec;
    bool removed = true;
    if (FolderExists(j_.source)) {
        fs::remove(j_.source, ec);
        removed = !ec && !FolderExists(j_.source);
    }
    DropLock(targetLock_, j_.target);
    End('F');
    return removed;
}

std::vector<RecoveredMove> RecoverParamMoves(const std::string& journalFolder, const std::string& registered) {
    std::vector<RecoveredMove> moves;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(journalFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kJournalPrefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = JoinPath(journalFolder, name);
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
                ::unlink(path.c_str());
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
            if (RemoveJournal(path)) {
                std::vector<std::string> ignored;
                FlushFolder(journalFolder, ignored);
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
            r.problems = r.finished ? Finish(j) : Undo(j, nullptr, nullptr);
            // Told once: marked first, a journal that cannot be removed is not acted on again.
            if (r.problems.empty() && MarkJournalAt(path, r.finished ? 'F' : 'U') && RemoveJournal(path)) {
                std::vector<std::string> ignored;
                FlushFolder(journalFolder, ignored);
            }
        }
        moves.push_back(std::move(r));
    }
    return moves;
}

}  // namespace velk
