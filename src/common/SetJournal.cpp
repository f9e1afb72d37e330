#include "common/SetJournal.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/FilesInternal.h"
#include "common/Folders.h"
#include "common/OwnFiles.h"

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
    if (::lstat(path.c_str(), &st) != 0) return false;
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

std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> f;
    for (size_t a = 0, b; (b = text.find('\0', a)) != std::string::npos; a = b + 1) f.push_back(text.substr(a, b - a));
    return f;
}

struct JournalEntry {
    bool replace = false, had = false;
    bool known = false;  // placed holds what the step put at target
    FileIdentity placed;
    std::string target, temp, backup;
};

// The entries of a journal, each path checked: the files of a set are named in the journal's
// folder, and the hidden files that stand in for one sit beside the file it names (a
// symbolic link followed).
std::vector<JournalEntry> ParseJournal(const std::string& journal, const std::string& text, bool& done) {
    const std::string folder = ParentOf(journal);
    const std::vector<std::string> f = SplitFields(text);
    auto bad = [&](const std::string& why) { return FileError::BadFormat(journal, why); };
    if (f.empty() || (f[0] != kJournalHead && f[0] != kJournalHeadV2))
        throw bad("it is not the journal of a set of files");
    const bool identities = f[0] == kJournalHeadV2;
    auto target = [&](const std::string& field) {
        if (!IsSafeFileNamePart(field)) throw bad("it names a file outside its folder");
        return FollowLinks(JoinPath(folder, field));
    };
    auto hidden = [&](const std::string& real, const std::string& field, const char* suffix) {
        const std::string p = field.find('/') == std::string::npos ? JoinPath(folder, field) : field;
        const std::string name = FileName(p);
        const size_t n = std::strlen(suffix);
        if (ParentOf(p) != ParentOf(real) || name.size() <= n + 1 || name[0] != '.' ||
            name.compare(name.size() - n, n, suffix) != 0)
            throw bad("a file it names is not one of its own");
        return p;
    };
    const size_t rFields = identities ? 6 : 5;
    std::vector<JournalEntry> entries;
    done = false;
    for (size_t i = 1; i < f.size();) {
        JournalEntry e;
        if (f[i] == "R" && i + rFields - 1 < f.size()) {
            e.replace = true;
            e.had = f[i + 1] == "1";
            e.target = target(f[i + 2]);
            e.temp = hidden(e.target, f[i + 3], kTempSuffix);
            e.backup = hidden(e.target, f[i + 4], kBackupSuffix);
            if (identities && !(e.known = ParseIdentity(f[i + 5], e.placed))) throw bad("an entry is damaged");
            i += rFields;
        } else if (f[i] == "D" && i + 2 < f.size()) {
            e.target = target(f[i + 1]);
            e.backup = hidden(e.target, f[i + 2], kBackupSuffix);
            i += 3;
        } else if (f[i] == kJournalDone && i + 1 == f.size()) {
            done = true;
            break;
        } else {
            throw bad("an entry is cut short or unknown");
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

struct PlacedEntry {
    std::string name;
    FileIdentity id;
};

// The record of what a set's last finished step placed: the head, then a name and an
// identity per file.
std::vector<PlacedEntry> ParsePlacedRecord(const std::string& record, const std::string& text) {
    const std::vector<std::string> f = SplitFields(text);
    if (f.empty() || f[0] != kRecordHead || f.size() % 2 != 1)
        throw FileError::BadFormat(record, "it is not the record of a set of files");
    std::vector<PlacedEntry> entries;
    for (size_t i = 1; i + 1 < f.size(); i += 2) {
        PlacedEntry e{f[i], {}};
        if (!IsSafeFileNamePart(e.name) || !ParseIdentity(f[i + 1], e.id))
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

}  // namespace

namespace files_internal {

// Undoing touches only files that are still what the step left; the notes name the others.
std::vector<std::string> RecoverJournal(const std::string& journal, bool wait) {
    std::vector<std::string> notes;
    std::optional<FileToRead> file = OpenJournal(journal);
    if (!file) return notes;
    const int fd = file->Fd();
    if (wait) ::flock(fd, LOCK_EX);
    if (!HoldsLockOf(fd, journal)) return notes;
    const std::string text = file->ReadRest();
    bool done = false;
    const std::vector<JournalEntry> entries = ParseJournal(journal, text, done);
    std::vector<std::string> touched{journal};
    for (const JournalEntry& e : entries) touched.push_back(e.target);
    if (done) {
        // The new set is whole: only what kept the earlier one is left to go. Where that
        // cannot be done (a read-only folder) the set is read as it is.
        bool removed = false;
        for (const JournalEntry& e : entries)
            if (Exists(e.backup) && ::unlink(e.backup.c_str()) == 0) removed = true;
        if (::unlink(journal.c_str()) == 0) removed = true;
        if (removed) {
            try {
                SyncFolders(touched);
            } catch (const FileError&) {
                // The set is whole either way; a later step flushes the folder again.
            }
        }
        return notes;
    }
    auto leave = [&](const std::string& path, const std::string& kept) {
        std::string n = EscapeForMessage(path) + " was left as it is: it is not the file that an interrupted write put there";
        if (!kept.empty()) n += "; the file it would have put back is kept as " + EscapeForMessage(kept);
        notes.push_back(n + ".");
    };
    for (const JournalEntry& e : entries) {
        FileIdentity now;
        const bool there = IdentityAt(e.target, now);
        const bool ours = there && e.known && now == e.placed;
        if (e.replace && !e.had) {
            if (ours) {
                if (::unlink(e.target.c_str()) != 0 && errno != ENOENT) CannotPutBack(e.target, errno);
            } else if (there) {
                leave(e.target, "");
            }
            continue;
        }
        FileIdentity kept;
        if (!IdentityAt(e.backup, kept)) continue;  // never kept aside: the file was not touched
        if (there && now.dev == kept.dev && now.ino == kept.ino) {
            ::unlink(e.backup.c_str());  // a second name of the file in place
        } else if (!there || ours) {
            if (::rename(e.backup.c_str(), e.target.c_str()) != 0) CannotPutBack(e.target, errno);
        } else {
            leave(e.target, e.backup);
        }
    }
    for (const JournalEntry& e : entries)
        if (e.replace) ::unlink(e.temp.c_str());
    SyncFolders(touched);
    if (::unlink(journal.c_str()) != 0) throw FileError(0, "Cannot remove " + EscapeForMessage(journal) + ": " + Why(errno));
    SyncFolder(ParentOf(journal));
    return notes;
}

}  // namespace files_internal

std::string ReadFileSetJournal(const std::string& journal) {
    std::optional<FileToRead> file = OpenJournal(journal);
    return file ? file->ReadRest() : std::string();
}

size_t CheckFileSetJournal(const std::string& journal, const std::string& text) {
    bool done = false;
    return ParseJournal(journal, text, done).size();
}

size_t CheckFileSetRecord(const std::string& record, const std::string& text) {
    return ParsePlacedRecord(record, text).size();
}

std::vector<std::string> RecoverFileSets(const std::string& folder) {
    std::vector<std::string> journals;
    const size_t n = std::strlen(kJournalSuffix);
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > n + 1 && name[0] == '.' && name.compare(name.size() - n, n, kJournalSuffix) == 0)
            journals.push_back(JoinPath(folder, name));
    }
    std::vector<std::string> notes;
    for (const std::string& j : journals)
        for (std::string& note : RecoverJournal(j, false)) notes.push_back(std::move(note));
    // The journals' own temporary files ("." and the journal's hidden name).
    RemoveStaleTemporaries(folder, ".");
    return notes;
}

bool PlacedBySet(const std::string& firstPath, const std::string& path) {
    const std::string record = SetFilePath(firstPath, kRecordSuffix);
    std::vector<PlacedEntry> entries;
    try {
        entries = ParsePlacedRecord(record, ReadPlacedRecord(record));
    } catch (const FileError&) {
        return false;  // a damaged or missing record proves nothing
    }
    FileIdentity now;
    if (!IdentityAt(FollowLinks(path), now)) return false;
    const std::string name = FileName(path);
    for (const PlacedEntry& e : entries)
        if (e.name == name && e.id == now) return true;
    return false;
}

}  // namespace velk
