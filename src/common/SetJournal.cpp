#include "common/SetJournal.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/HeldFolder.h"
#include "common/Folders.h"
#include "common/OwnFiles.h"
#include "common/ReplacementFile.h"

namespace fs = std::filesystem;

namespace velk {

using namespace files_internal;

// The journal of a set: NUL-ended fields, the head, then for each new file "R", whether it
// replaced one ("1"/"0"), its path, its temporary file, the file that keeps the one it
// replaced and what the new file is (device, inode, size and time of last change: a file
// still the one the step placed has all four); for each stale file "D", its path and the
// file that keeps it; "done" once every new file is in place. Paths in the journal's folder
// are written as bare names. Journals of the first layout carry no identities.
namespace files_internal {

FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
            static_cast<unsigned long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
            static_cast<long long>(st.st_mtim.tv_nsec)};
}

std::string IdentityField(const FileIdentity& id) {
    return std::to_string(id.dev) + ":" + std::to_string(id.ino) + ":" + std::to_string(id.size) + ":" +
           std::to_string(id.sec) + ":" + std::to_string(id.nsec);
}

std::string SetFilePath(const std::string& first, const char* suffix) {
    return JoinPath(ParentOf(first), "." + FileName(first) + suffix);
}

std::string JournalField(const std::string& folder, const std::string& path) {
    if (ParentOf(path) == folder) return FileName(path);
    std::error_code ec;
    return fs::absolute(path, ec).string();
}

}  // namespace files_internal

namespace {

// The identity of the file at path itself (a link is not followed); false when none is there.
bool IdentityAt(const std::string& path, FileIdentity& id) {
    struct stat st {};
    if (LstatAt(path, st) != 0) return false;
    id = IdentityOf(st);
    return true;
}

bool ParseIdentity(const std::string& field, FileIdentity& id) {
    unsigned long long v[5] = {};
    size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        const size_t end = i < 4 ? field.find(':', at) : field.size();
        if (end == std::string::npos || end == at || end - at > 20) return false;
        unsigned long long n = 0;
        for (size_t k = at; k < end; ++k) {
            if (field[k] < '0' || field[k] > '9') return false;
            const unsigned long long d = static_cast<unsigned long long>(field[k] - '0');
            if (n > (~0ull - d) / 10) return false;
            n = n * 10 + d;
        }
        v[i] = n;
        at = end + 1;
    }
    id = {v[0], v[1], v[2], static_cast<long long>(v[3]), static_cast<long long>(v[4])};
    return true;
}

// The NUL-ended fields of a journal or a record, one at a time, so that a text of many empty
// fields takes no more memory than the text itself. A last field without its NUL is none.
class Fields {
public:
    explicit Fields(std::string_view text) : text_(text) {}
    bool Next(std::string_view& field) {
        const size_t end = text_.find('\0', at_);
        if (end == std::string_view::npos) return false;
        field = text_.substr(at_, end - at_);
        at_ = end + 1;
        return true;
    }

private:
    std::string_view text_;
    size_t at_ = 0;
};

struct JournalEntry {
    bool replace = false, had = false;
    bool known = false;  // placed holds what the step put at target
    FileIdentity placed;
    std::string target, temp, backup;
    std::string shown;  // the set's name of target in the journal's folder, for messages
};

// A journal whose entries reach what its writer could not have reached: not the program's.
struct NotOwnJournal {};

// The entries of a journal, each path checked: the files of a set are named in the journal's
// folder, and the hidden files that stand in for one sit beside the file it names. A symbolic
// link there is followed only when it is the acting user's own and the journal too (a journal
// of another's that names a link is not the program's: NotOwnJournal). Each entry goes to
// each in turn (none: only checked); the whole journal is never held as a list. Returns the
// number of entries.
size_t ParseJournal(const std::string& journal, std::string_view text, bool& done, uid_t writer,
                    const std::function<void(const JournalEntry&)>& each = {}) {
    const std::string folder = ParentOf(journal);
    auto bad = [&](const std::string& why) { return FileError::BadFormat(journal, why); };
    Fields fields(text);
    std::string_view head;
    if (!fields.Next(head) || (head != kJournalHead && head != kJournalHeadV2))
        throw bad("it is not the journal of a set of files");
    const bool identities = head == kJournalHeadV2;
    auto target = [&](std::string_view field) {
        const std::string name(field);
        if (!IsSafeFileNamePart(name)) throw bad("it names a file outside its folder");
        const std::string path = JoinPath(folder, name);
        struct stat st {};
        if (LstatAt(path, st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string foreign;
        const std::string real = FollowOwnLinks(path, &foreign);
        if (!foreign.empty() || writer != ActingUid()) throw NotOwnJournal{};
        return real;
    };
    auto hidden = [&](const std::string& real, std::string_view field, const char* suffix) {
        const std::string p = field.find('/') == std::string_view::npos ? JoinPath(folder, std::string(field)) : std::string(field);
        if (ParentOf(p) != ParentOf(real) || !IsOwnHiddenName(FileName(p), suffix))
            throw bad("a file it names is not one of its own");
        return p;
    };
    const size_t rFields = identities ? 6 : 5;
    size_t count = 0;
    done = false;
    std::string_view f[6];
    while (fields.Next(f[0])) {
        if (done) throw bad("an entry is cut short or unknown");  // nothing follows "done"
        JournalEntry e;
        auto take = [&](size_t n) {
            for (size_t k = 1; k < n; ++k)
                if (!fields.Next(f[k])) throw bad("an entry is cut short or unknown");
        };
        if (f[0] == "R") {
            take(rFields);
            e.replace = true;
            e.had = f[1] == "1";
            e.target = target(f[2]);
            e.shown = JoinPath(folder, std::string(f[2]));
            e.temp = hidden(e.target, f[3], kTempSuffix);
            e.backup = hidden(e.target, f[4], kBackupSuffix);
            if (identities && !(e.known = ParseIdentity(std::string(f[5]), e.placed))) throw bad("an entry is damaged");
        } else if (f[0] == "D") {
            take(3);
            e.target = target(f[1]);
            e.shown = JoinPath(folder, std::string(f[1]));
            e.backup = hidden(e.target, f[2], kBackupSuffix);
        } else if (f[0] == kJournalDone) {
            done = true;
            continue;
        } else {
            throw bad("an entry is cut short or unknown");
        }
        ++count;
        if (each) each(e);
    }
    return count;
}

struct PlacedEntry {
    std::string name;
    FileIdentity id;
};

// The record of what a set's last finished step placed: the head, then a name and an
// identity per file.
std::vector<PlacedEntry> ParsePlacedRecord(const std::string& record, std::string_view text) {
    Fields fields(text);
    std::string_view head, name, id;
    if (!fields.Next(head) || head != kRecordHead) throw FileError::BadFormat(record, "it is not the record of a set of files");
    std::vector<PlacedEntry> entries;
    while (fields.Next(name)) {
        if (!fields.Next(id)) throw FileError::BadFormat(record, "it is not the record of a set of files");
        PlacedEntry e{std::string(name), {}};
        if (!IsSafeFileNamePart(e.name) || !ParseIdentity(std::string(id), e.id))
            throw FileError::BadFormat(record, "an entry is damaged");
        entries.push_back(std::move(e));
    }
    return entries;
}

// A set's record as PlacedBySet reads it; "" when it is not there.
constexpr std::uintmax_t kMaxRecordBytes = std::uintmax_t(1) << 20;
std::string ReadPlacedRecord(const std::string& record) {
    FileToRead::Options options;
    options.followLinks = false;
    std::optional<FileToRead> file = FileToRead::OpenIfThere(record, kMaxRecordBytes, "the record of a set of files", options);
    return file ? file->ReadRest() : std::string();
}

[[noreturn]] void CannotPutBack(const std::string& path, int err) {
    throw FileError(0, "Cannot put back " + EscapeForMessage(path) + " as it was before an interrupted write: " + Why(err));
}

constexpr const char* kJournalKind = "the journal of a set of files";

// The journal's file, when it is still there (not a link: the program makes none).
std::optional<FileToRead> OpenJournal(const std::string& journal) {
    FileToRead::Options options;
    options.followLinks = false;
    return FileToRead::OpenIfThere(journal, kMaxJournalBytes, kJournalKind, options);
}

// True when a file is at a journal's name that is not a journal of the program's.
bool UsersFileAtJournal(const std::string& journal) {
    // The heads with the NUL that ends them.
    const std::string_view v2(kJournalHeadV2, std::strlen(kJournalHeadV2) + 1), v1(kJournalHead, std::strlen(kJournalHead) + 1);
    return OwnerOfHiddenFile(journal, {v2, v1}) == HiddenFileOwner::User;
}

// Why a file at a journal's name that a recovery left alone may be a step left half done: a
// journal of another's that its writer could not have carried out here, or a file of another's
// that cannot be read. "" for a file of the user's that is no journal, which stops nothing.
std::string StepLeftAlone(const std::string& journal) {
    struct stat st {};
    if (LstatAt(journal, st) != 0 || !S_ISREG(st.st_mode)) return "";
    const std::string whose = st.st_uid == ActingUid() ? std::string("yours") : "another user's (uid " + std::to_string(st.st_uid) + ")";
    const int fd = OpenAt(journal, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return st.st_uid == ActingUid() ? ""
                                         : EscapeForMessage(journal) + ", the journal of a write of " + whose +
                                               ", cannot be read, so VELK cannot tell whether that write was left half done.";
    const bool journalHead = BeginsWithHead(fd, std::string_view(kJournalHeadV2, std::strlen(kJournalHeadV2) + 1)) ||
                             BeginsWithHead(fd, std::string_view(kJournalHead, std::strlen(kJournalHead) + 1));
    ::close(fd);
    if (!journalHead) return "";
    return EscapeForMessage(journal) + " is the journal of a write of " + whose +
           " that names files its writer could not have changed, so VELK does not carry it out.  Nothing was changed.";
}

// A step of the set of first that a killed copy left and that cannot be finished.
FileError Unfinished(const std::string& first, const FileError& e) {
    return FileError(e.Number(), EscapeForMessage(first) + " and the files of its set were left half in place by an " +
                                     "interrupted write, and cannot be finished: " + e.Description());
}

// True when journal is one of the program's and names path among the files of its set. One
// that cannot be read or is damaged is another set's, as its name says.
bool JournalNames(const std::string& journal, const std::string& path) {
    try {
        if (UsersFileAtJournal(journal)) return false;
        std::optional<FileToRead> file = OpenJournal(journal);
        if (!file) return false;
        struct stat st {};
        if (::fstat(file->Fd(), &st) != 0) return false;
        const std::string text = file->ReadRest();
        const std::string real = FollowOwnLinks(path);
        bool done = false, names = false;
        ParseJournal(journal, text, done, st.st_uid, [&](const JournalEntry& e) { names = names || e.target == real; });
        return names;
    } catch (const FileError&) {
        return false;
    } catch (const NotOwnJournal&) {
        return false;
    }
}

}  // namespace

namespace files_internal {

namespace {

// Undoing touches only files that are still what the step left; the notes name the others.
// The journal is checked whole before a file is touched, then read entry by entry again for
// each pass, so that it is never held as a list. The journal's owner is its writer: what it
// names is carried out only where they could have done it themselves (NotOwnJournal otherwise).
std::vector<std::string> RecoverOwnJournal(const std::string& journal, bool wait, bool* usersFile) {
    std::vector<std::string> notes;
    if (UsersFileAtJournal(journal)) {
        if (usersFile) *usersFile = true;
        return notes;
    }
    std::optional<FileToRead> file = OpenJournal(journal);
    if (!file) return notes;
    const int fd = file->Fd();
    struct stat own {};
    if (::fstat(fd, &own) != 0) return notes;
    while (wait && ::flock(fd, LOCK_EX) != 0 && errno == EINTR) continue;
    if (!HoldsLockOf(fd, journal)) return notes;
    const std::string text = file->ReadRest();
    bool done = false;
    // It is carried out only as far as its writer could have done it: every file it would
    // remove or rename is one its writer could remove or rename in that folder.
    ParseJournal(journal, text, done, own.st_uid, [&](const JournalEntry& e) {
        for (const std::string* path : {&e.target, &e.temp, &e.backup}) {
            if (path->empty()) continue;
            const HeldFolderPtr folder = HeldOrNone(ParentOf(*path));
            if (!folder) continue;
            struct stat st {};
            const bool there = LstatAt(*path, st) == 0;
            if (!WriterMayChangeEntry(own, folder->Fd(), there ? &st : nullptr)) throw NotOwnJournal{};
        }
    });
    // One path of each folder that the step touched, for its flush.
    std::vector<std::string> touched{journal};
    auto touch = [&](const std::string& path) {
        const std::string folder = ParentOf(path);
        for (const std::string& t : touched)
            if (ParentOf(t) == folder) return;
        touched.push_back(path);
    };
    if (done) {
        // The new set is whole: only what kept the earlier one is left to go. Where that
        // cannot be done (a read-only folder) the set is read as it is.
        bool removed = false;
        ParseJournal(journal, text, done, own.st_uid, [&](const JournalEntry& e) {
            touch(e.target);
            if (Exists(e.backup) && UnlinkAt(e.backup) == 0) removed = true;
        });
        if (UnlinkAt(journal) == 0) removed = true;
        if (removed) {
            try {
                SyncFolders(touched);
            } catch (const FileError&) {
                // The set is whole either way; a later step flushes the folder again.
            }
        }
        return notes;
    }
    // A step of another's that this user may not undo (their files in a folder with the sticky
    // bit) is left whole for them, not taken half back: the first refused rename would stop it.
    auto theirs = [&](const std::string& path) {
        if (MayChangeEntry(path)) return;
        struct stat st {};
        const uid_t owner = LstatAt(path, st) == 0 ? st.st_uid : own.st_uid;
        throw FileError(0, "that write was another user's (uid " + std::to_string(owner) +
                               "), and the folder's sticky bit lets only them finish it: their next write or "
                               "read of it does.  Nothing was changed.");
    };
    theirs(journal);
    ParseJournal(journal, text, done, own.st_uid, [&](const JournalEntry& e) {
        for (const std::string* path : {&e.target, &e.backup})
            if (Exists(*path)) theirs(*path);
    });
    auto leave = [&](const std::string& path, const std::string& kept) {
        std::string n = EscapeForMessage(path) + " was left as it is: it is not the file that an interrupted write put there";
        if (!kept.empty()) n += "; the file it would have put back is kept as " + EscapeForMessage(kept);
        notes.push_back(n + ".");
    };
    ParseJournal(journal, text, done, own.st_uid, [&](const JournalEntry& e) {
        touch(e.target);
        FileIdentity now;
        const bool there = IdentityAt(e.target, now);
        const bool ours = there && e.known && now == e.placed;
        if (e.replace && !e.had) {
            if (ours) {
                if (UnlinkAt(e.target) != 0 && errno != ENOENT) CannotPutBack(e.shown, errno);
            } else if (there) {
                leave(e.shown, "");
            }
            return;
        }
        FileIdentity kept;
        if (!IdentityAt(e.backup, kept)) return;  // never kept aside: the file was not touched
        if (there && now.dev == kept.dev && now.ino == kept.ino) {
            UnlinkAt(e.backup);  // a second name of the file in place
        } else if (!there || ours) {
            if (RenameAt(e.backup, e.target) != 0) CannotPutBack(e.shown, errno);
        } else {
            leave(e.shown, e.backup);
        }
    });
    ParseJournal(journal, text, done, own.st_uid, [&](const JournalEntry& e) {
        if (e.replace) UnlinkAt(e.temp);
    });
    SyncFolders(touched);
    if (UnlinkAt(journal) != 0) throw FileError(0, "Cannot remove " + EscapeForMessage(journal) + ": " + Why(errno));
    SyncFolder(ParentOf(journal));
    return notes;
}

}  // namespace

std::vector<std::string> RecoverJournal(const std::string& journal, bool wait, bool* usersFile) {
    try {
        return RecoverOwnJournal(journal, wait, usersFile);
    } catch (const NotOwnJournal&) {
        // Left alone: it stops a write of its set, named, and nothing else.
        if (usersFile) *usersFile = true;
        return {};
    }
}

}  // namespace files_internal

std::string ReadFileSetJournal(const std::string& journal) {
    std::optional<FileToRead> file = OpenJournal(journal);
    return file ? file->ReadRest() : std::string();
}

size_t CheckFileSetJournal(const std::string& journal, const std::string& text) {
    bool done = false;
    try {
        return ParseJournal(journal, text, done, ActingUid());
    } catch (const NotOwnJournal&) {
        throw FileError::BadFormat(journal, "it names a link of another user's");
    }
}

size_t CheckFileSetRecord(const std::string& record, const std::string& text) {
    return ParsePlacedRecord(record, text).size();
}

std::vector<std::string> RecoverFileSetsOf(const std::string& path) {
    const std::string folder = ParentOf(path);
    // The set's folder is held for the whole recovery, and it acts as the user who arranged it.
    const FolderHold hold(folder, "Cannot write", path);
    ActAs as(hold.Folder()->Arranger(), folder);
    const std::string own = SetFilePath(path, kJournalSuffix);
    std::vector<std::string> notes;
    bool left = false;
    try {
        notes = RecoverJournal(own, false, &left);
    } catch (const FileError& e) {
        throw Unfinished(path, e);
    }
    // A step that this run may not finish leaves the set half in place: it is not read as whole.
    if (left)
        if (const std::string why = StepLeftAlone(own); !why.empty()) throw Unfinished(path, FileError(0, why));
    // A set whose first file is another (the serial-position master is one of its master's
    // set): only a journal of the program's own that names the file.
    const size_t n = std::strlen(kJournalSuffix);
    std::vector<std::string> others;
    for (const std::string& name : hold.Folder()->Names()) {
        if (name.size() > n + 1 && name[0] == '.' && name.compare(name.size() - n, n, kJournalSuffix) == 0 &&
            JoinPath(folder, name) != own)
            others.push_back(name);
    }
    for (const std::string& name : others) {
        const std::string journal = JoinPath(folder, name);
        if (!JournalNames(journal, path)) continue;
        try {
            for (std::string& note : RecoverJournal(journal, false, nullptr)) notes.push_back(std::move(note));
        } catch (const FileError& e) {
            throw Unfinished(JoinPath(folder, name.substr(1, name.size() - 1 - n)), e);
        }
    }
    // The temporary files of its own hidden files (journal, lock, record) that killed copies left.
    RemoveStaleTemporaries(folder, "." + FileName(path).substr(0, 199));
    return notes;
}

bool PlacedBySet(const std::string& firstPath, const std::string& path) {
    const std::string record = SetFilePath(firstPath, kRecordSuffix);
    const std::string_view head(kRecordHead);
    struct stat writer {};
    if (OwnerOfHiddenFile(record, {head}) != HiddenFileOwner::Program || LstatAt(record, writer) != 0) return false;
    std::vector<PlacedEntry> entries;
    try {
        entries = ParsePlacedRecord(record, ReadPlacedRecord(record));
    } catch (const FileError&) {
        return false;  // a damaged or missing record proves nothing
    }
    std::string foreign;
    const std::string real = FollowOwnLinks(path, &foreign);
    struct stat st {};
    const HeldFolderPtr folder = HeldOrNone(ParentOf(real));
    if (!foreign.empty() || LstatAt(real, st) != 0 || !folder) return false;
    // What the record's writer could not have replaced or removed is not theirs to claim.
    if (!WriterMayChangeEntry(writer, folder->Fd(), &st)) return false;
    const FileIdentity now = IdentityOf(st);
    const std::string name = FileName(path);
    for (const PlacedEntry& e : entries)
        if (e.name == name && e.id == now) return true;
    return false;
}

}  // namespace velk
