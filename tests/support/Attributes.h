#pragma once
// What a file has besides its bytes, for the tests of replaced files: extended attributes and
// an ACL set through the system calls (no tool needed), read back for comparison.
//
//   std::string why;
//   if (!test::GiveAclAndAttribute(path, why)) GTEST_SKIP() << why;
//   EXPECT_EQ(test::AttributesOf(path), before);
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace velk::test {

// An ACL in the kernel's form: the owner reads and writes, user 54321 reads and writes, the
// group reads, the mask allows reading and writing, others nothing.
inline std::string AclGrantingAnotherUser() {
    std::string acl;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) acl += static_cast<char>((v >> (8 * i)) & 0xFF); };
    auto put16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) acl += static_cast<char>((v >> (8 * i)) & 0xFF); };
    auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) { put16(tag); put16(perm); put32(id); };
    put32(2);                       // version
    entry(0x01, 6, 0xFFFFFFFFu);    // owner
    entry(0x02, 6, 54321);          // a named user
    entry(0x04, 4, 0xFFFFFFFFu);    // owning group
    entry(0x10, 6, 0xFFFFFFFFu);    // mask
    entry(0x20, 0, 0xFFFFFFFFu);    // others
    return acl;
}

// Gives the file a user attribute and an ACL; false with the reason when the file system
// keeps neither.
inline bool GiveAclAndAttribute(const std::string& path, std::string& why) {
    const std::string note = "kept by the user";
    if (::setxattr(path.c_str(), "user.velk.note", note.data(), note.size(), 0) != 0) {
        why = "the file system of " + path + " keeps no user attributes: " + std::strerror(errno);
        return false;
    }
    const std::string acl = AclGrantingAnotherUser();
    if (::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        why = "the file system of " + path + " keeps no ACLs: " + std::strerror(errno);
        return false;
    }
    return true;
}

// Gives a folder a default ACL (every new file in it gets one); false when it cannot.
inline bool GiveDefaultAcl(const std::string& folder) {
    const std::string acl = AclGrantingAnotherUser();
    return ::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) == 0;
}

// The user attributes and ACLs of a file, by name.
inline std::map<std::string, std::string> AttributesOf(const std::string& path) {
    std::map<std::string, std::string> out;
    char names[4096];
    const ssize_t n = ::listxattr(path.c_str(), names, sizeof names);
    for (ssize_t a = 0; n > 0 && a < n;) {
        const std::string name(names + a);
        a += static_cast<ssize_t>(name.size()) + 1;
        if (name.rfind("user.", 0) != 0 && name.rfind("system.posix_acl", 0) != 0) continue;
        char value[4096];
        const ssize_t v = ::getxattr(path.c_str(), name.c_str(), value, sizeof value);
        out[name] = v < 0 ? "<unreadable>" : std::string(value, static_cast<size_t>(v));
    }
    return out;
}

}  // namespace velk::test
