// The mode of a file or folder the suite creates. An office that gives each clerk an account of
// its own shares its drives by group: folders with the setgid bit, where every new file takes the
// folder's group. A file or folder created there is for the whole group, whatever the creating
// account's umask, or the first clerk to make a table, a lock, a document or a folder for
// documents would shut the others out of it. Others' access follows the umask as ever. A file
// made to replace another takes the replaced file's access instead, its access ACL included, so
// that rewriting a file never opens it to more accounts, nor shuts out those it was open to. Where
// a file system keeps no ACLs, the permission bits are the whole access.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace platform {

// Whether a folder shares its files by group: the setgid bit and the group's write.
bool SharedByGroup(const struct stat& folder);

// The permission bits of a file created in a folder, from the bits that its creation gave it (the
// mode asked for, less the umask): in a folder shared by group, the group's read and write added;
// elsewhere, or for a file not of the folder's group, created unchanged.
mode_t NewFileMode(mode_t created, gid_t fileGroup, const struct stat& folder);

// Gives the file this process has just created at fd, in the folder open at folderFd (O_PATH
// will do), its NewFileMode. To be called at once, before anything is written into it. A file
// that the folder's default ACL gave entries keeps what they give: its mask gets back the reading
// and writing of the default's mask, which the mode it was created with may have narrowed (a file
// made for its owner alone), so every account and group the ACL names may use it. Throws RunError.
void GiveNewFileMode(int fd, int folderFd);

// The permission bits of a folder made in a folder (parent), from those it has: in a folder
// shared by group, for a folder of that group, the group's read, write and search added, so that
// every member may make files in it, and the setgid bit set, inherited or not, so that what it
// holds is the group's too. Elsewhere, or for a folder of another group, unchanged.
mode_t NewFolderMode(mode_t current, gid_t folderGroup, const struct stat& parent);

// Gives the folder open at folderFd (for reading: O_PATH will not do), made in the folder open at
// parentFd, its NewFolderMode unless it has it: a folder this process has just made, and one an
// earlier run left without it. Returns false when the folder needs it and this process may not
// give it: it is neither the folder's owner nor root, or it is not of the folder's group, so that
// a change would drop the setgid bit. Throws RunError for any other failure.
bool GiveNewFolderMode(int folderFd, int parentFd);

// Gives the file this process has just created at fd, to take the place of the file open at
// replacedFd (any descriptor of it, O_PATH too), that file's owner and group where this process
// may set them (root keeps the owner too; anyone else the group, when a member of it), and its
// access: its access ACL, where the file system keeps ACLs, so that every account and group it
// names keeps what it had, with the permission bits allowed applied as chmod applies them (to the
// owner, the mask, or the group without a mask, and others). When the group cannot be set, the
// owning group gets no more than everyone has. To be called before anything is written into the
// file, created open to its owner alone until then, so that nobody who may not open the replaced
// file ever opens the new one. Throws RunError.
void GiveReplacedFileAccess(int fd, int replacedFd, mode_t allowed);

// Gives the lock file open at lockFd the access of the file open at fileFd that it guards, as
// GiveReplacedFileAccess gives it (within 0666), with reading added wherever that access gives
// writing, so that whoever may write the file may open its lock file for reading (all that flock
// needs). Throws RunError.
void GiveLockAccessOf(int lockFd, int fileFd);

// Whether the lock file open at lockFd has the group and the access that GiveLockAccessOf gives
// it from the file open at fileFd (its owner aside: only root gives a file away). Throws
// RunError.
bool HasLockAccessOf(int lockFd, int fileFd);

// The access ACL of the file open at fd (O_PATH too) where it holds entries beyond its permission
// bits, as text; empty where it holds none or its file system keeps no ACLs. Throws RunError.
std::string ExtendedAclOf(int fd);

}  // namespace platform
