/*
 * Walks a folder's path from the root one step at a time, opening each step without following it
 * and judging it through what was opened, then keeps the folder reached open so later calls act on
 * names inside it rather than on the path again. A link is followed only when its owner is the
 * user links are judged for, root, or the owner of the folder it sits in; otherwise the walk stops
 * and the error names the link and its owner. The first non-root owner met on the way becomes the
 * folder's arranger, and under root an ActAs for that user is kept for the rest of the walk.
 * FolderHold registers a held folder in a process-wide map by path so HoldFolder reuses it while
 * the hold lives; the map keeps weak pointers, so only holds and callers keep a folder open.
 */
#include "common/HeldFolder.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/Folders.h"

namespace fs = std::filesystem;

namespace velk {

using namespace files_internal;

namespace {

// Where a walk stopped short: a step missing or not a folder (err), a link not followed, or a
// refusal.
struct Stop {
    // err 0 with link set means a link that was not followed; err alone means a step that could
    // not be taken.
    explicit Stop(int e, std::string l = {}, uid_t owner = 0) : err(e), link(std::move(l)), linkOwner(owner) {}
    int err = 0;
    std::string link;  // a link not followed
    uid_t linkOwner = 0;
};

// A walk of a way, one step at a time, each step opened (O_PATH, not following) and looked at
// through what was opened, so that what is decided is what is used.
class Way {
public:
    // From the root.
    explicit Way(const std::string& shown) : shown_(shown) {
        // A failed open leaves at_ at -1, which Take reports as a stop before taking any step.
        at_ = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        // A way taken inside a step of a user's (a link of theirs leading on) is theirs throughout.
        if (::geteuid() == 0 && ActingUid() != 0) {
            found_ = true;
            arranger_ = ActingUid();
        }
    }
    ~Way() {
        if (at_ >= 0) ::close(at_);
    }

    // Takes the steps of relative (a path from where the walk stands; an absolute one starts
    // again from the root). Returns nothing when every step was taken.
    std::optional<Stop> Take(const std::string& relative) {
        if (at_ < 0) return Stop(errno);
        std::vector<std::string> todo;
        auto push = [&](const std::string& p) {
            std::vector<std::string> parts;
            for (const fs::path& part : fs::path(p)) {
                const std::string s = part.string();
                if (!s.empty() && s != "/") parts.push_back(s);
            }
            todo.insert(todo.end(), parts.rbegin(), parts.rend());
        };
        if (!relative.empty() && relative[0] == '/') Restart();
        push(relative);
        // here is the path shown in messages, kept beside the descriptor so a refused link can be
        // named.
        fs::path here = relative.empty() || relative[0] != '/' ? fs::path(shown_) : fs::path("/");
        for (int links = 0; !todo.empty();) {
            const std::string step = todo.back();
            todo.pop_back();
            if (step == ".") continue;
            // O_PATH with O_NOFOLLOW opens a link itself, so fstat sees the link's own owner and
            // mode, not its target's.
            const int next = ::openat(at_, step.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) return Stop(errno);
            struct stat st {};
            if (::fstat(next, &st) != 0) {
                const int err = errno;
                ::close(next);
                return Stop(err);
            }
            // Root-owned steps are passed over: in /home/ann/data with /home root's and ann uid
            // 1000's, the arranger becomes 1000. ".." never sets it.
            if (step != ".." && st.st_uid != 0 && !found_) {
                found_ = true;
                arranger_ = st.st_uid;
                if (::geteuid() == 0) acting_ = std::make_unique<ActAs>(arranger_, shown_);
            }
            if (S_ISLNK(st.st_mode)) {
                struct stat dir {};
                // Under root, links are judged for the arranger once one is found, else for root;
                // otherwise for the effective user.
                const uid_t me = ::geteuid() == 0 ? (found_ ? arranger_ : 0) : ::geteuid();
                const bool followed = ::fstat(at_, &dir) == 0 &&
                                      (st.st_uid == me || st.st_uid == 0 || st.st_uid == dir.st_uid);
                // A target that fills the whole 4096-byte buffer may be cut off, so it is reported
                // as ENAMETOOLONG.
                std::string to(4096, '\0');
                const ssize_t n = followed ? ::readlinkat(next, "", to.data(), to.size()) : -1;
                ::close(next);
                if (!followed) return Stop(0, (here / step).string(), st.st_uid);
                if (n < 0 || static_cast<size_t>(n) >= to.size()) return Stop(n < 0 ? errno : ENAMETOOLONG);
                // More than 40 links followed in one Take ends the walk with ELOOP.
                if (++links > 40) return Stop(ELOOP);
                to.resize(static_cast<size_t>(n));
                // An absolute target starts again from the root, with here reset to match.
                if (!to.empty() && to[0] == '/') {
                    Restart();
                    here = "/";
                }
                push(to);
                continue;
            }
            if (!S_ISDIR(st.st_mode)) {
                ::close(next);
                return Stop(ENOTDIR);
            }
            ::close(at_);
            at_ = next;
            // ".." drops the last part of here instead of adding a step.
            here = step == ".." ? here.parent_path() : here / step;
        }
        return std::nullopt;
    }

    // The folder reached, open for reading where the acting user may list it.
    int Release() {
        // Tries for a descriptor that can be listed; when the acting user may not read the folder,
        // the O_PATH one is handed over instead. Either way the Way no longer owns it.
        const int readable = ::openat(at_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (readable >= 0) {
            ::close(at_);
            at_ = -1;
            return readable;
        }
        const int fd = at_;
        at_ = -1;
        return fd;
    }
    // With no owner found: 0 under root, else the effective user.
    uid_t Arranger() const { return found_ ? arranger_ : ::geteuid() == 0 ? 0 : ::geteuid(); }

private:
    void Restart() {
        if (at_ >= 0) ::close(at_);
        at_ = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    std::string shown_;
    int at_ = -1;
    uid_t arranger_ = 0;
    bool found_ = false;
    std::unique_ptr<ActAs> acting_;
};

std::string Absolute(const std::string& folder) {
    std::error_code ec;
    // An empty folder means the current one; when absolute fails the path is kept as given.
    const fs::path p = fs::absolute(folder.empty() ? "." : folder, ec);
    return ec ? folder : p.string();
}

FileError WayRefused(const Stop& stop, const std::string& action, const std::string& shownAs) {
    if (!stop.link.empty())
        return FileError(0, action + " " + EscapeForMessage(shownAs) + ": " + EscapeForMessage(stop.link) +
                                " is a link of another user's (uid " + std::to_string(stop.linkOwner) +
                                ") on the way to it; VELK follows only links of your own, of root's, or of the owner of "
                                "the folder they are in.");
    // A missing step or a file where a folder should be goes to UnreachableFolder, so 76 comes
    // only from there.
    if (stop.err == ENOENT || stop.err == ENOTDIR) return UnreachableFolder(action, shownAs);
    return FileError(0, action + " " + EscapeForMessage(shownAs) + ": " + Why(stop.err));
}

// Thrown with the step's failure (a link not followed: ELOOP), for the callers that only ask
// whether a file is there.
[[noreturn]] void Refuse(const Stop& stop, const std::string& action, const std::string& shownAs) {
    // A refused link has err 0, so ELOOP stands for it.
    throw FolderWayError(WayRefused(stop, action, shownAs), stop.err != 0 ? stop.err : ELOOP);
}

}  // namespace

HeldFolder::HeldFolder(const std::string& folder, const std::string& action, const std::string& shownAs)
    : path_(folder) {
    Way way(Absolute(folder));
    // The Way's shown path and the path taken are both absolute, so messages name the full path.
    if (const std::optional<Stop> stop = way.Take(Absolute(folder))) Refuse(*stop, action, shownAs);
    arranger_ = way.Arranger();
    fd_ = way.Release();
}

HeldFolder::~HeldFolder() {
    if (fd_ >= 0) ::close(fd_);
}

std::string HeldFolder::Show(const std::string& name) const { return JoinPath(path_, name); }

struct stat HeldFolder::Status() const {
    struct stat st {};
    ::fstat(fd_, &st);
    return st;
}

std::vector<std::string> HeldFolder::Names() const {
    std::vector<std::string> names;
    // A fresh descriptor is opened from fd_ because fdopendir takes ownership of it and closedir
    // closes it, while fd_ must stay open; an O_PATH fd_ could not be listed directly either.
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return names;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    return names;
}

void HeldFolder::Sync() const {
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // Some file systems cannot flush a folder (EINVAL); only a failing disk is reported.
    if (rc != 0 && err == EIO) throw FileError(0, "Cannot write the folder " + EscapeForMessage(path_) + ": " + Why(err));
}

namespace {

// The folders held by FolderHolds, by the path they were held for (without trailing slashes).
std::mutex gHeldMutex;
// A multimap, because several holds may register the same path at once.
std::multimap<std::string, std::weak_ptr<const HeldFolder>>& Held() {
    static std::multimap<std::string, std::weak_ptr<const HeldFolder>> held;
    return held;
}

std::string KeyOf(const std::string& folder) {
    std::string key = folder;
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

HeldFolderPtr HeldFor(const std::string& folder) {
    const std::string key = KeyOf(folder);
    std::lock_guard<std::mutex> lock(gHeldMutex);
    auto [from, to] = Held().equal_range(key);
    // Expired entries are skipped but stay in the map until their hold is destroyed.
    for (auto it = from; it != to; ++it)
        if (HeldFolderPtr held = it->second.lock()) return held;
    return nullptr;
}

}  // namespace

HeldFolderPtr HoldFolder(const std::string& folder, const std::string& action, const std::string& shownAs) {
    // A folder made here is not registered; it lives only as long as its callers keep it.
    if (HeldFolderPtr held = HeldFor(folder)) return held;
    return std::make_shared<const HeldFolder>(folder, action, shownAs);
}

HeldFolderPtr HeldOrNone(const std::string& folder) {
    try {
        // Any FileError from the walk becomes nullptr for callers that only ask whether the folder
        // can be reached.
        return HoldFolder(folder, "Cannot reach", folder);
    } catch (const FileError&) {
        return nullptr;
    }
}

HeldName Locate(const std::string& path, const std::string& action, const std::string& shownAs) {
    // The parent folder is held and the last name kept for acting on within it.
    return HeldName{HoldFolder(ParentOf(path), action, shownAs), FileName(path)};
}

FolderHold::FolderHold(const std::string& folder, const std::string& action, const std::string& shownAs)
    : key_(KeyOf(folder)), folder_(HoldFolder(folder, action, shownAs)) {
    std::lock_guard<std::mutex> lock(gHeldMutex);
    // The hold's shared pointer keeps the folder open; the map holds only a weak one.
    Held().emplace(key_, folder_);
}

FolderHold::FolderHold(const HeldFolderPtr& held, const std::string& folder) : key_(KeyOf(folder)), folder_(held) {
    std::lock_guard<std::mutex> lock(gHeldMutex);
    Held().emplace(key_, folder_);
}

FolderHold::~FolderHold() {
    std::lock_guard<std::mutex> lock(gHeldMutex);
    auto [from, to] = Held().equal_range(key_);
    for (auto it = from; it != to; ++it) {
        // Only this hold's own entry is erased, so another hold on the same path stays registered.
        if (it->second.lock() == folder_) {
            Held().erase(it);
            break;
        }
    }
}

uid_t ArrangerOf(const std::string& folder) {
    // Without root the arranger is always the effective user, and no walk is made.
    if (::geteuid() != 0) return ::geteuid();
    if (HeldFolderPtr held = HeldFor(folder)) return held->Arranger();
    Way way(Absolute(folder));
    // The result of Take is ignored: the arranger comes from the steps taken before any stop.
    way.Take(Absolute(folder));
    return way.Arranger();
}

}  // namespace velk
