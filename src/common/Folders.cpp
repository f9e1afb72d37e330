#include "common/Folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/HeldFolder.h"
#include "common/OwnFiles.h"
#include "common/ReplacementFile.h"

namespace fs = std::filesystem;

namespace velk {

using namespace files_internal;

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) return true;
    // A folder not made yet: the two spellings, with "." and ".." and doubled separators taken
    // out and the links of the part that exists followed, name the same place.
    std::error_code ea, eb;
    std::string na = fs::weakly_canonical(a, ea).string(), nb = fs::weakly_canonical(b, eb).string();
    for (std::string* n : {&na, &nb})
        while (n->size() > 1 && n->back() == '/') n->pop_back();
    return !ea && !eb && !na.empty() && na == nb;
}

FileError UnreachableFolder(const std::string& action, const std::string& path) {
    // The nearest part of the path that exists tells a missing folder from a file in the way.
    fs::path at = fs::path(path).parent_path();
    std::error_code ec;
    while (!at.empty() && at.has_parent_path() && at != at.parent_path() && !fs::exists(at, ec)) at = at.parent_path();
    if (!at.empty() && fs::exists(at, ec) && !fs::is_directory(at, ec))
        return FileError(0, action + " " + EscapeForMessage(path) + ": " + EscapeForMessage(at.string()) +
                                " is a file where a folder is needed.");
    return FileError::PathNotFound(path);
}

FileError OpenFailure(const std::string& what, const std::string& path, int err) {
    if (err == ENOENT || err == ENOTDIR) {
        const std::string folder = ParentOf(path);
        if (folder.empty() || FolderExists(folder)) return FileError(0, what + " " + EscapeForMessage(path) + " is missing.");
        return UnreachableFolder(what, path);
    }
    return FileError(0, what + " " + EscapeForMessage(path) + " cannot be opened: " + std::strerror(err));
}

namespace files_internal {

std::string Why(int err) {
    std::string why = std::strerror(err);
    if (err == EACCES || err == EPERM) why += ActingNote();
    return why;
}

namespace {

// The held folder of path and its name there; nothing (errno set) when its way cannot be taken.
std::optional<HeldName> Reach(const std::string& path) {
    try {
        return Locate(path, "Cannot reach", path);
    } catch (const FolderWayError& e) {
        errno = e.Err();
        return std::nullopt;
    }
}

}  // namespace

int LstatAt(const std::string& path, struct stat& st) {
    const std::optional<HeldName> at = Reach(path);
    return at ? ::fstatat(at->dir->Fd(), at->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) : -1;
}

int StatAt(const std::string& path, struct stat& st) {
    const std::optional<HeldName> at = Reach(path);
    return at ? ::fstatat(at->dir->Fd(), at->name.c_str(), &st, 0) : -1;
}

int OpenAt(const std::string& path, int flags, mode_t mode) {
    const std::optional<HeldName> at = Reach(path);
    return at ? ::openat(at->dir->Fd(), at->name.c_str(), flags | O_CLOEXEC, mode) : -1;
}

int RenameAt(const std::string& from, const std::string& to) {
    const std::optional<HeldName> a = Reach(from), b = a ? Reach(to) : std::nullopt;
    return a && b ? ::renameat(a->dir->Fd(), a->name.c_str(), b->dir->Fd(), b->name.c_str()) : -1;
}

int LinkAt(const std::string& from, const std::string& to) {
    const std::optional<HeldName> a = Reach(from), b = a ? Reach(to) : std::nullopt;
    return a && b ? ::linkat(a->dir->Fd(), a->name.c_str(), b->dir->Fd(), b->name.c_str(), 0) : -1;
}

int UnlinkAt(const std::string& path) {
    const std::optional<HeldName> at = Reach(path);
    return at ? ::unlinkat(at->dir->Fd(), at->name.c_str(), 0) : -1;
}

int AccessAt(const std::string& path, int mode) {
    const std::optional<HeldName> at = Reach(path);
    return at ? ::faccessat(at->dir->Fd(), at->name.c_str(), mode, AT_EACCESS) : -1;
}

int FolderStatAt(const std::string& folder, struct stat& st) {
    try {
        st = HoldFolder(folder, "Cannot reach", folder)->Status();
        return 0;
    } catch (const FolderWayError& e) {
        errno = e.Err();
        return -1;
    }
}

std::vector<std::string> NamesIn(const std::string& folder) {
    try {
        return HoldFolder(folder, "Cannot list", folder)->Names();
    } catch (const FileError&) {
        return {};
    }
}

bool Exists(const std::string& path) {
    struct stat st {};
    return LstatAt(path, st) == 0;
}

std::string FollowOwnLinks(const std::string& path, std::string* foreign) {
    fs::path p(path);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (LstatAt(p.string(), st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (st.st_uid != ActingUid()) {
            if (foreign) *foreign = p.string();
            break;
        }
        const std::optional<HeldName> at = Reach(p.string());
        std::string to(4096, '\0');
        const ssize_t n = at ? ::readlinkat(at->dir->Fd(), at->name.c_str(), to.data(), to.size()) : -1;
        if (n < 0 || static_cast<size_t>(n) >= to.size()) break;
        to.resize(static_cast<size_t>(n));
        const fs::path target(to);
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p.string();
}

std::string ForeignLinkWhy(const std::string& link) {
    struct stat st {};
    const std::string uid = LstatAt(link, st) == 0 ? std::to_string(st.st_uid) : std::string("?");
    return EscapeForMessage(link) + " is a link of another user's (uid " + uid + "); VELK follows only your own links.";
}

FileError ForeignLink(const std::string& shownAs, const std::string& link) {
    return FileError(0, "Cannot write " + EscapeForMessage(shownAs) + ": " + ForeignLinkWhy(link) +
                            "  Remove it, then write the file again.");
}

void SyncFolders(const std::vector<std::string>& paths) {
    std::vector<std::string> folders;
    for (const std::string& p : paths) {
        const std::string f = ParentOf(p);
        if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
    }
    for (const std::string& f : folders) SyncFolder(f);
}

}  // namespace files_internal

void SyncFolder(const std::string& folder) {
    HeldFolderPtr held;
    try {
        held = HoldFolder(folder, "Cannot write the folder", folder);
    } catch (const FileError&) {
        return;  // nothing there to flush
    }
    held->Sync();
}

std::vector<std::string> ListByPrefix(const std::string& folder, const std::string& prefix,
                                      const std::string& suffix) {
    std::vector<std::string> names;
    HeldFolderPtr held;
    try {
        held = HoldFolder(folder, "Cannot list", folder);
    } catch (const FileError&) {
        return names;  // an absent folder lists nothing
    }
    // The name is looked at first: a data folder can hold tens of thousands of files.
    for (std::string& name : held->Names()) {
        if (name.size() < prefix.size() + suffix.size()) continue;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        struct stat st {};
        if (::fstatat(held->Fd(), name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// Why folder (a part of path) could not be made: 76 only when a folder above it is missing.
FileError FolderNotCreated(const std::string& path, const std::string& folder, const std::error_code& ec) {
    std::error_code ignored;
    if (fs::exists(folder, ignored) && !fs::is_directory(folder, ignored))
        return FileError(0, "Cannot create the folder " + EscapeForMessage(path) + ": " + EscapeForMessage(folder) +
                                " is a file where a folder is needed.");
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
        return UnreachableFolder("Cannot create the folder", folder);
    return FileError(0, "Cannot create the folder " + EscapeForMessage(folder) + ": " +
                            (ec ? ec.message() : std::string("unknown failure")));
}
}  // namespace

void MakeFolder(const std::string& path) {
    if (FolderExists(path)) return;
    ActAsFolderOwner as(ParentOf(path));
    std::error_code ec;
    if (!FolderExists(ParentOf(path))) throw UnreachableFolder("Cannot create the folder", path);
    fs::create_directory(path, ec);
    if (ec) throw FolderNotCreated(path, path, ec);
    // The new folder's entry reaches the disk before any file is put into it.
    SyncFolder(ParentOf(path));
}

void MakeDirectories(const std::string& path) {
    // Prefixes: the root, then each folder in turn, the whole path last.
    fs::path p(path);
    std::vector<fs::path> prefixes;
    fs::path acc;
    for (const auto& part : p) {
        if (part.empty()) continue;
        acc /= part;
        if (prefixes.empty() || acc != prefixes.back()) prefixes.push_back(acc);
    }
    if (prefixes.size() > 15) throw FileError(0, "Path has too many folders: " + EscapeForMessage(path));
    int deepest = -1;
    for (int i = static_cast<int>(prefixes.size()) - 1; i >= 0; --i) {
        if (FolderExists(prefixes[i].string())) { deepest = i; break; }
    }
    int first = deepest < 0 ? 1 : deepest + 1;  // the root is never created
    for (size_t i = first; i < prefixes.size(); ++i) {
        // Root making folders in a user's folder makes them the user's.
        ActAsFolderOwner as(prefixes[i].parent_path().string());
        std::error_code ec;
        fs::create_directory(prefixes[i], ec);
        if (ec || !FolderExists(prefixes[i].string())) throw FolderNotCreated(path, prefixes[i].string(), ec);
        SyncFolder(prefixes[i].parent_path().string());
    }
}

namespace {

// Renames from to to unless to exists; 0, or the errno (EEXIST or ENOTEMPTY when to is there).
int RenameWithoutReplacing(const std::string& from, const std::string& to, bool folder) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without that rename: a file gets a second name (refused when taken), a
    // folder is renamed only over nothing or an empty folder.
    if (folder) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

// Removes the private copies of `to` that no running copy holds (left by a killed one).
void RemoveAbandonedCopies(const std::string& to) {
    const std::string parent = ParentOf(to), head = "." + HiddenStem(to);
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(parent.empty() ? "." : parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Its own names, and the one an earlier version gave its copy (".<name>.part~").
        if ((name.compare(0, head.size(), head) == 0 && IsOwnHiddenName(name, ".part~")) ||
            name == "." + FileName(to) + ".part~")
            found.push_back(JoinPath(parent, name));
    }
    for (const std::string& path : found) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (HoldsLockOf(fd, path)) fs::remove_all(path, ec);
        ::close(fd);
    }
}

}  // namespace

bool CopyFolderOnce(const std::string& from, const std::string& to,
                    const std::function<void(const std::string&)>& fill) {
    if (FolderExists(to)) return false;
    if (!from.empty() && !FolderExists(from)) throw FileError::PathNotFound(from);
    if (!FolderExists(ParentOf(to))) throw UnreachableFolder("Cannot copy " + EscapeForMessage(from) + " to", to);
    ActAsFolderOwner as(ParentOf(to));
    RemoveAbandonedCopies(to);
    // A private name, locked while the copy is made: another copy making the same folder at the
    // same time has its own, and no one takes it for the leftover of a killed copy.
    std::string part;
    int fd = -1;
    auto fail = [&](const std::string& why) {
        std::error_code ignored;
        if (!part.empty()) fs::remove_all(part, ignored);
        if (fd >= 0) ::close(fd);
        throw FileError(0, "Cannot copy " + (from.empty() ? std::string("a new folder") : EscapeForMessage(from)) + " to " +
                                EscapeForMessage(to) + ": " + why);
    };
    for (int attempt = 0; fd < 0; ++attempt) {
        part = JoinPath(ParentOf(to), HiddenName(to, ".part~"));
        if (::mkdir(part.c_str(), 0777) != 0) {
            const int err = errno;
            part.clear();
            if (err == EEXIST && attempt < 100) continue;
            fail(Why(err));
        }
        fd = ::open(part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && HoldsLockOf(fd, part)) break;
        // Taken away between its making and its lock: another name.
        if (fd >= 0) ::close(fd);
        fd = -1;
        part.clear();
        if (attempt >= 100) fail("its private copy was taken away");
    }
    std::error_code ec;
    if (!from.empty()) fs::copy(from, part, fs::copy_options::recursive, ec);
    if (ec) fail(ec.message());
    if (fill) {
        try {
            fill(part);
        } catch (const FileError& e) {
            fail(e.Description());
        }
    }
    // Writable by its owner, and whole on disk before it has the name readers look for.
    std::vector<std::string> flush{part};
    for (fs::recursive_directory_iterator it(part, ec), end; !ec && it != end; it.increment(ec)) {
        fs::perms add = fs::perms::owner_read | fs::perms::owner_write;
        if (it->is_directory()) add |= fs::perms::owner_exec;
        fs::permissions(it->path(), add, fs::perm_options::add, ec);
        flush.push_back(it->path().string());
    }
    if (ec) fail(ec.message());
    for (const std::string& path : flush) {
        const int f = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (f < 0 || ::fsync(f) != 0) {
            const int err = errno;
            if (f >= 0) ::close(f);
            fail(Why(err));
        }
        ::close(f);
    }
    const int err = RenameWithoutReplacing(part, to, true);
    if (err == EEXIST || err == ENOTEMPTY) {
        // Another copy put its whole copy there first: that one is used, this one goes.
        fs::remove_all(part, ec);
        ::close(fd);
        return false;
    }
    if (err) fail(Why(err));
    ::close(fd);
    SyncFolder(ParentOf(to));
    return true;
}

bool WriteNewFile(const std::string& path, const std::string& content) {
    if (FileExists(path)) return false;
    ReplacementFile file(path);
    file.Write(content);
    file.Flush();
    const int err = RenameWithoutReplacing(file.TemporaryPath(), path, false);
    if (err == EEXIST) return false;  // the destructor removes the temporary file
    if (err) throw FileError(0, "Cannot write " + EscapeForMessage(path) + ": " + Why(err));
    file.Placed();
    SyncFolder(ParentOf(path));
    return true;
}

void DeleteFile(const std::string& path) {
    std::error_code ec;
    if (!fs::remove(path, ec)) {
        if (ec) throw FileError(0, "Cannot delete " + EscapeForMessage(path) + ": " + ec.message());
        throw OpenFailure("The file", path, ENOENT);
    }
}

bool IsSafeFileNamePart(const std::string& text) {
    if (text.empty() || text == "." || text == "..") return false;
    for (char c : text) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

}  // namespace velk
