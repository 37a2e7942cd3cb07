// Output paths checked before anything is drawn.
#include "app/render/output_path.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace stereo {

namespace {

std::string cannot(const char* what, const std::string& path, const char* reason) {
  std::string out = what;
  out += ' ';
  out += path;
  out += ": ";
  out += reason;
  return out;
}

// The folder a path's last part stands in.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

const char* notRegular(mode_t mode) {
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISCHR(mode)) return "a character device, not a regular file";
  if (S_ISBLK(mode)) return "a block device, not a regular file";
  if (S_ISFIFO(mode)) return "a fifo, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

// The kernel's rule for symbolic links (protected_symlinks), kept for the links followed here by
// hand: in a sticky folder that anyone may write to, only a link of ours or of the folder's owner
// is followed, so that no other user can point a picture at a file of ours.
bool mayFollow(const std::string& link, const struct stat& linkStat) {
  if (linkStat.st_uid == geteuid()) return true;
  struct stat dir;
  if (stat(folderOf(link).c_str(), &dir) != 0) return false;
  if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return linkStat.st_uid == dir.st_uid;
}

}  // namespace

std::string outputFile(const std::string& path, std::string& target) {
  target = path;
  // As many links as the system follows in one path.
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) {
      // A new file, once its folder exists; other reasons are the system's.
      if (errno == ENOENT) return {};
      return cannot("cannot write", path, std::strerror(errno));
    }
    if (S_ISREG(st.st_mode)) return {};
    if (!S_ISLNK(st.st_mode)) return cannot("cannot write", path, notRegular(st.st_mode));
    if (!mayFollow(target, st)) {
      std::string why = target == path ? "" : target + " is ";
      why += "another user's symbolic link in a sticky folder anyone may write to";
      return cannot("cannot write", path, why.c_str());
    }
    std::vector<char> link(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return cannot("cannot write", path, std::strerror(errno));
    // Grown since lstat: a changing link, read again.
    if (std::size_t(n) == link.size()) continue;
    std::string next(link.data(), std::size_t(n));
    // A relative link is relative to the folder it stands in.
    if (next.empty() || next[0] != '/') {
      const std::size_t slash = target.rfind('/');
      if (slash != std::string::npos) next = target.substr(0, slash + 1) + next;
    }
    target = next;
  }
  return cannot("cannot write", path, std::strerror(ELOOP));
}

namespace {

// Where a file lies: its device and inode, or for a name not yet taken its folder's and the name.
struct Place {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
};

Place placeOf(const std::string& file) {
  Place place;
  struct stat st;
  if (lstat(file.c_str(), &st) != 0) {
    place.name = file.substr(file.rfind('/') + 1);
    if (stat(folderOf(file).c_str(), &st) != 0) return place;
  }
  place.known = true;
  place.device = st.st_dev;
  place.inode = st.st_ino;
  return place;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  const Place p = placeOf(a), q = placeOf(b);
  if (!p.known || !q.known) return a == b;
  return p.device == q.device && p.inode == q.inode && p.name == q.name;
}

std::string makeFolders(const std::string& path) {
  // Each parent in turn, from the top; existing ones are left as they are.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      return cannot("cannot make folder", part, std::strerror(errno));
    }
    if (end == std::string::npos) break;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return cannot("cannot make folder", path, std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return cannot("cannot make folder", path, std::strerror(ENOTDIR));
  return {};
}

}  // namespace stereo
