#include "platform/new_file_mode.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/accounts.h"
#include "platform/error.h"

namespace platform {
namespace {

struct AclFree {
    void operator()(acl_t acl) const { acl_free(acl); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

void Check(int rc) {
    if (rc != 0) throw ErrorFromErrno(errno);
}

// An access ACL and whether the file system keeps ACLs: without them, the one that the permission
// bits make.
struct Access {
    Acl acl;
    bool kept;
};

// The access ACL of the file open at fd (an O_PATH descriptor too). A file without an ACL of its
// own answers the one its permission bits make.
Access AccessOf(int fd) {
    acl_t acl = ::acl_get_fd(fd);
    if (acl == nullptr && errno == EBADF) {
        // Nothing is read through an O_PATH descriptor; its link in /proc leads to the file it
        // holds, whatever stands at the file's name now.
        char link[40];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        acl = ::acl_get_file(link, ACL_TYPE_ACCESS);
    }
    if (acl != nullptr) return {Acl(acl), true};
    if (errno != ENOTSUP && errno != EOPNOTSUPP) throw ErrorFromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw ErrorFromErrno(errno);
    Acl bits(::acl_from_mode(st.st_mode));
    if (!bits) throw ErrorFromErrno(errno);
    return {std::move(bits), false};
}

// An entry's permissions as the three bits of a class of the mode (read 4, write 2, execute 1).
mode_t PermsOf(acl_entry_t entry) {
    acl_permset_t set = nullptr;
    Check(::acl_get_permset(entry, &set));
    return (::acl_get_perm(set, ACL_READ) == 1 ? 4 : 0) |
           (::acl_get_perm(set, ACL_WRITE) == 1 ? 2 : 0) |
           (::acl_get_perm(set, ACL_EXECUTE) == 1 ? 1 : 0);
}

void SetPerms(acl_entry_t entry, mode_t bits) {
    acl_permset_t set = nullptr;
    Check(::acl_get_permset(entry, &set));
    Check(::acl_clear_perms(set));
    if (bits & 4) Check(::acl_add_perm(set, ACL_READ));
    if (bits & 2) Check(::acl_add_perm(set, ACL_WRITE));
    if (bits & 1) Check(::acl_add_perm(set, ACL_EXECUTE));
    Check(::acl_set_permset(entry, set));
}

// An ACL's mask entry; none when it has none.
acl_entry_t MaskOf(acl_t acl) {
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        Check(::acl_get_tag_type(entry, &tag));
        if (tag == ACL_MASK) return entry;
    }
    return nullptr;
}

// The access ACL a file takes from the one it stands for (of): every entry as it is, but for
// reading added wherever writing is given (a lock file's), the permission bits allowed applied as
// chmod applies a mode (to the owner's entry, the mask, or the owning group's entry where there
// is no mask, and others'), and, for a file that could not take the group, the owning group's
// entry cut to what others have. Named accounts and groups keep their entries, which the mask
// bounds as before.
Acl Derived(acl_t of, mode_t allowed, bool readWhereWrite, bool groupAsOthers) {
    Acl acl(::acl_dup(of));
    if (!acl) throw ErrorFromErrno(errno);
    const mode_t owner = (allowed >> 6) & 7, group = (allowed >> 3) & 7, others = allowed & 7;
    acl_entry_t groupObj = nullptr;
    bool masked = false;
    mode_t othersHave = 0;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl.get(), which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        Check(::acl_get_tag_type(entry, &tag));
        mode_t perms = PermsOf(entry);
        if (readWhereWrite && (perms & 2)) perms |= 4;
        if (tag == ACL_USER_OBJ) perms &= owner;
        if (tag == ACL_MASK) {
            perms &= group;
            masked = true;
        }
        if (tag == ACL_OTHER) {
            perms &= others;
            othersHave = perms;
        }
        if (tag == ACL_GROUP_OBJ) groupObj = entry;
        SetPerms(entry, perms);
    }
    if (groupObj != nullptr) {
        mode_t perms = PermsOf(groupObj);
        if (!masked) perms &= group;
        if (groupAsOthers) perms &= othersHave;
        SetPerms(groupObj, perms);
    }
    return acl;
}

// The reading and writing that the default ACL of the folder open at folderFd gives the accounts
// and groups it names (its mask), where it has one.
std::optional<mode_t> DefaultMaskOf(int folderFd) {
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folderFd);
    const Acl defaults(::acl_get_file(link, ACL_TYPE_DEFAULT));
    if (!defaults) {
        if (errno == ENOTSUP || errno == EOPNOTSUPP) return std::nullopt;
        throw ErrorFromErrno(errno);
    }
    if (acl_entry_t mask = MaskOf(defaults.get())) return PermsOf(mask) & 6;
    return std::nullopt;
}

// A file made in a folder with a default ACL takes that ACL's entries, bounded by a mask that the
// mode it was created with narrowed (a file made for its owner alone gets none): the mask gets
// back the reading and writing the default gives, so that every account and group the
// administrator named keeps them. Others keep what the creation gave them.
void KeepDefaultAclMask(int fd, int folderFd) {
    const std::optional<mode_t> wanted = DefaultMaskOf(folderFd);
    if (!wanted) return;
    Acl acl(::acl_get_fd(fd));
    if (!acl) throw ErrorFromErrno(errno);
    acl_entry_t mask = MaskOf(acl.get());
    if (mask == nullptr || (PermsOf(mask) | *wanted) == PermsOf(mask)) return;
    SetPerms(mask, PermsOf(mask) | *wanted);
    Check(::acl_set_fd(fd, acl.get()));
}

// Gives the file at fd the owner and group of the one it stands for (of), as far as this process
// may; whether it has that group now.
bool TakeOwnerAndGroup(int fd, const struct stat& of) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) throw ErrorFromErrno(errno);
    if (now.st_uid == of.st_uid && now.st_gid == of.st_gid) return true;
    // Only root gives a file away; a member of the group gives it the group.
    if (::fchown(fd, of.st_uid, of.st_gid) == 0 || now.st_gid == of.st_gid) return true;
    if (::fchown(fd, static_cast<uid_t>(-1), of.st_gid) == 0) return true;
    // EINVAL: a group that this process's user namespace does not map.
    if (errno != EPERM && errno != EINVAL) throw ErrorFromErrno(errno);
    return false;
}

// Gives the file at fd the access of the file open at ofFd, as GiveReplacedFileAccess tells.
void GiveAccessOf(int fd, int ofFd, mode_t allowed, bool readWhereWrite) {
    struct stat of {};
    if (::fstat(ofFd, &of) != 0) throw ErrorFromErrno(errno);
    const Access access = AccessOf(ofFd);
    // The file stays in this process's group when it cannot take the other: that group must not
    // read what only the other group could.
    const bool groupTaken = TakeOwnerAndGroup(fd, of);
    const Acl acl = Derived(access.acl.get(), allowed, readWhereWrite, !groupTaken);
    if (access.kept) {
        // The whole access ACL at once: one that the folder's default ACL gave the file at its
        // creation goes, and no chmod follows, which would set the mask.
        Check(::acl_set_fd(fd, acl.get()));
        return;
    }
    // Made from the permission bits, it comes down to them.
    mode_t mode = 0;
    if (::acl_equiv_mode(acl.get(), &mode) < 0) throw ErrorFromErrno(errno);
    Check(::fchmod(fd, mode & 0777));
}

}  // namespace

bool SharedByGroup(const struct stat& folder) {
    return S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISGID) != 0 &&
           (folder.st_mode & S_IWGRP) != 0;
}

mode_t NewFileMode(mode_t created, gid_t fileGroup, const struct stat& folder) {
    created &= 07777;
    if (!SharedByGroup(folder) || fileGroup != folder.st_gid) return created;
    return created | S_IRGRP | S_IWGRP;
}

void GiveNewFileMode(int fd, int folderFd) {
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0) throw ErrorFromErrno(errno);
    if (SharedByGroup(folder)) {
        struct stat file {};
        if (::fstat(fd, &file) != 0) throw ErrorFromErrno(errno);
        const mode_t mode = NewFileMode(file.st_mode, file.st_gid, folder);
        if (mode != (file.st_mode & 07777) && ::fchmod(fd, mode) != 0)
            throw ErrorFromErrno(errno);
    }
    KeepDefaultAclMask(fd, folderFd);
}

mode_t NewFolderMode(mode_t current, gid_t folderGroup, const struct stat& parent) {
    current &= 07777;
    if (!SharedByGroup(parent) || folderGroup != parent.st_gid) return current;
    return current | S_IRWXG | S_ISGID;
}

bool GiveNewFolderMode(int folderFd, int parentFd) {
    struct stat parent {};
    if (::fstat(parentFd, &parent) != 0) throw ErrorFromErrno(errno);
    if (!SharedByGroup(parent)) return true;
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0) throw ErrorFromErrno(errno);
    const mode_t mode = NewFolderMode(folder.st_mode, folder.st_gid, parent);
    if (mode == (folder.st_mode & 07777)) return true;
    // The kernel drops the setgid bit of a folder whose group the changer is not in.
    const bool root = ::geteuid() == 0;
    if (!root && (folder.st_uid != ::geteuid() || !MemberOf(folder.st_gid))) return false;
    if (::fchmod(folderFd, mode) == 0) return true;
    if (errno == EPERM) return false;
    throw ErrorFromErrno(errno);
}

void GiveReplacedFileAccess(int fd, int replacedFd, mode_t allowed) {
    GiveAccessOf(fd, replacedFd, allowed, false);
}

void GiveLockAccessOf(int lockFd, int fileFd) {
    GiveAccessOf(lockFd, fileFd, 0666, true);
}

bool HasLockAccessOf(int lockFd, int fileFd) {
    struct stat lock {};
    struct stat file {};
    if (::fstat(lockFd, &lock) != 0 || ::fstat(fileFd, &file) != 0) throw ErrorFromErrno(errno);
    if (lock.st_gid != file.st_gid) return false;
    const Access has = AccessOf(lockFd);
    const Acl wanted = Derived(AccessOf(fileFd).acl.get(), 0666, true, false);
    return ::acl_cmp(has.acl.get(), wanted.get()) == 0;
}

}  // namespace platform

namespace platform {

std::string ExtendedAclOf(int fd) {
    Access access = AccessOf(fd);
    if (!access.kept || ::acl_equiv_mode(access.acl.get(), nullptr) == 0) return {};
    char* text = ::acl_to_any_text(access.acl.get(), nullptr, ',', TEXT_NUMERIC_IDS);
    if (text == nullptr) throw ErrorFromErrno(errno);
    std::string shown = text;
    ::acl_free(text);
    return shown;
}

}  // namespace platform
