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

std::vector<std::string> NamesIn(const std::string& folder) {
    const HeldFolderPtr held = HeldOrNone(folder);
    return held ? held->Names() : std::vector<std::string>();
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
    if (const HeldFolderPtr held = HeldOrNone(folder)) held->Sync();
}

std::vector<std::string> ListByPrefix(const std::string& folder, const std::string& prefix,
                                      const std::string& suffix) {
    std::vector<std::string> names;
    const HeldFolderPtr held = HeldOrNone(folder);
    if (!held) return names;  // an absent folder lists nothing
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

namespace {

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Makes one folder, level, in its held parent, as the user who arranged the parent's way (root
// in a user's folder makes it theirs); nothing when it is there. whole names the folder asked for.
void MakeOneFolder(const std::string& whole, const std::string& level) {
    const std::string folder = WithoutTrailingSlashes(level);
    HeldFolderPtr parent;
    try {
        parent = HoldFolder(ParentOf(folder), "Cannot create the folder", folder);
    } catch (const FolderWayError& e) {
        if (e.Err() == ENOENT || e.Err() == ENOTDIR) throw UnreachableFolder("Cannot create the folder", folder);
        throw;
    }
    ActAs as(parent->Arranger(), ParentOf(folder));
    const std::string name = FileName(folder);
    struct stat st {};
    if (::mkdirat(parent->Fd(), name.c_str(), 0777) != 0) {
        const int err = errno;
        if (err == EEXIST && ::fstatat(parent->Fd(), name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) return;
        throw FolderNotCreated(whole, folder, std::error_code(err, std::generic_category()));
    }
    // The new folder's entry reaches the disk before any file is put into it.
    parent->Sync();
}

}  // namespace

void MakeFolder(const std::string& path) {
    if (FolderExists(path)) return;
    MakeOneFolder(path, path);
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
    for (size_t i = first; i < prefixes.size(); ++i) MakeOneFolder(path, prefixes[i].string());
}

namespace {

// Renames from to to unless to exists; 0, or the errno (EEXIST or ENOTEMPTY when to is there).
int RenameWithoutReplacing(const HeldName& from, const HeldName& to, bool folder) {
    const int a = from.dir->Fd(), b = to.dir->Fd();
    if (::renameat2(a, from.name.c_str(), b, to.name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without that rename: a file gets a second name (refused when taken), a
    // folder is renamed only over nothing or an empty folder.
    if (folder) return ::renameat(a, from.name.c_str(), b, to.name.c_str()) == 0 ? 0 : errno;
    if (::linkat(a, from.name.c_str(), b, to.name.c_str(), 0) != 0) return errno;
    ::unlinkat(a, from.name.c_str(), 0);
    return 0;
}

// Removes the private copies of `to` that no running copy holds (left by a killed one).
void RemoveAbandonedCopies(const HeldFolder& parent, const std::string& to) {
    const std::string head = "." + HiddenStem(to);
    for (const std::string& name : parent.Names()) {
        // Its own names, and the one an earlier version gave its copy (".<name>.part~").
        if (!((name.compare(0, head.size(), head) == 0 && IsOwnHiddenName(name, ".part~")) ||
              name == "." + FileName(to) + ".part~"))
            continue;
        const int fd = ::openat(parent.Fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        std::error_code ec;
        if (HoldsLockOf(fd, parent.Show(name))) fs::remove_all(parent.Show(name), ec);
        ::close(fd);
    }
}

// Copies the folder tree from into the folder open on into: folders and plain files (anything
// else is left out), each file flushed and writable by its owner. errno of a failure, or 0.
int CopyTreeInto(const std::string& from, int into) {
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) return errno;
        if (S_ISDIR(st.st_mode)) {
            if (::mkdirat(into, name.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) return errno;
            const int sub = ::openat(into, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) return errno;
            (void)!::fchmod(sub, (st.st_mode & 07777) | S_IRWXU);
            const int err = CopyTreeInto(it->path().string(), sub);
            if (!err && ::fsync(sub) != 0 && errno == EIO) return EIO;
            ::close(sub);
            if (err) return err;
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        const int in = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (in < 0) return errno;
        const int out = ::openat(into, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 (st.st_mode & 0777) | S_IRUSR | S_IWUSR);
        if (out < 0) {
            const int err = errno;
            ::close(in);
            return err;
        }
        int err = ::fchmod(out, (st.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
        std::string block(size_t(1) << 16, '\0');
        for (ssize_t n; !err && (n = ::read(in, block.data(), block.size())) != 0;) {
            if (n < 0) {
                if (errno != EINTR) err = errno;
                continue;
            }
            err = WriteAll(out, std::string_view(block.data(), static_cast<size_t>(n)));
        }
        if (!err && ::fsync(out) != 0) err = errno;
        ::close(in);
        ::close(out);
        if (err) return err;
    }
    return ec ? ec.value() : 0;
}

}  // namespace

bool CopyFolderOnce(const std::string& from, const std::string& to,
                    const std::function<void(const std::string&)>& fill) {
    if (FolderExists(to)) return false;
    if (!from.empty() && !FolderExists(from)) throw FileError::PathNotFound(from);
    const std::string target = WithoutTrailingSlashes(to);
    HeldFolderPtr parent;
    try {
        parent = HoldFolder(ParentOf(target), "Cannot copy " + EscapeForMessage(from) + " to", target);
    } catch (const FolderWayError& e) {
        if (e.Err() == ENOENT || e.Err() == ENOTDIR) throw UnreachableFolder("Cannot copy " + EscapeForMessage(from) + " to", target);
        throw;
    }
    ActAs as(parent->Arranger(), ParentOf(target));
    RemoveAbandonedCopies(*parent, target);
    // A private name, locked while the copy is made: another copy making the same folder at the
    // same time has its own, and no one takes it for the leftover of a killed copy.
    std::string part;
    int fd = -1;
    auto fail = [&](const std::string& why) {
        std::error_code ignored;
        if (!part.empty()) fs::remove_all(parent->Show(part), ignored);
        if (fd >= 0) ::close(fd);
        throw FileError(0, "Cannot copy " + (from.empty() ? std::string("a new folder") : EscapeForMessage(from)) + " to " +
                                EscapeForMessage(to) + ": " + why);
    };
    for (int attempt = 0; fd < 0; ++attempt) {
        part = HiddenName(target, ".part~");
        if (::mkdirat(parent->Fd(), part.c_str(), 0777) != 0) {
            const int err = errno;
            part.clear();
            if (err == EEXIST && attempt < 100) continue;
            fail(Why(err));
        }
        fd = ::openat(parent->Fd(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && HoldsLockOf(fd, parent->Show(part))) break;
        // Taken away between its making and its lock: another name.
        if (fd >= 0) ::close(fd);
        fd = -1;
        part.clear();
        if (attempt >= 100) fail("its private copy was taken away");
    }
    if (!from.empty())
        if (const int err = CopyTreeInto(from, fd)) fail(Why(err));
    if (fill) {
        try {
            // What fill writes by the copy's path goes into the copy made here.
            const FolderHold copy(std::make_shared<const HeldFolder>(HeldFolder::Adopt{}, ::fcntl(fd, F_DUPFD_CLOEXEC, 0), parent->Show(part),
                                                                     parent->Arranger()),
                                  parent->Show(part));
            fill(parent->Show(part));
        } catch (const FileError& e) {
            fail(e.Description());
        }
    }
    // Writable by its owner, and whole on disk before it has the name readers look for.
    struct stat made {};
    if (::fstat(fd, &made) != 0 || ::fchmod(fd, (made.st_mode & 07777) | S_IRWXU) != 0 ||
        (::fsync(fd) != 0 && errno == EIO))
        fail(Why(errno));
    const int err = RenameWithoutReplacing(HeldName{parent, part}, HeldName{parent, FileName(target)}, true);
    if (err == EEXIST || err == ENOTEMPTY) {
        // Another copy put its whole copy there first: that one is used, this one goes.
        std::error_code ec;
        fs::remove_all(parent->Show(part), ec);
        ::close(fd);
        return false;
    }
    if (err) fail(Why(err));
    ::close(fd);
    parent->Sync();
    return true;
}

bool WriteNewFile(const std::string& path, const std::string& content) {
    if (FileExists(path)) return false;
    ReplacementFile file(path);
    file.Write(content);
    file.Flush();
    // Put in place through the folder the file holds, as the user who arranged its way.
    const HeldName at = Locate(path, "Cannot write", path);
    ActAs as(at.dir->Arranger(), ParentOf(path));
    const int err = RenameWithoutReplacing(Locate(file.TemporaryPath(), "Cannot write", path), at, false);
    if (err == EEXIST) return false;  // the destructor removes the temporary file
    if (err) throw FileError(0, "Cannot write " + EscapeForMessage(path) + ": " + Why(err));
    file.Placed();
    at.dir->Sync();
    return true;
}

void DeleteFile(const std::string& path) {
    const std::optional<HeldName> at = Reach(path);
    if (!at) {
        if (errno == ENOENT || errno == ENOTDIR) throw OpenFailure("The file", path, ENOENT);
        throw FileError(0, "Cannot delete " + EscapeForMessage(path) + ": " + Why(errno));
    }
    ActAs as(at->dir->Arranger(), ParentOf(path));
    if (::unlinkat(at->dir->Fd(), at->name.c_str(), 0) == 0) return;
    int err = errno;
    if (err == EISDIR && ::unlinkat(at->dir->Fd(), at->name.c_str(), AT_REMOVEDIR) == 0) return;
    if (err == EISDIR) err = errno;
    if (err == ENOENT) throw OpenFailure("The file", path, ENOENT);
    throw FileError(0, "Cannot delete " + EscapeForMessage(path) + ": " + Why(err));
}

bool IsSafeFileNamePart(const std::string& text) {
    if (text.empty() || text == "." || text == "..") return false;
    for (char c : text) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

}  // namespace velk
