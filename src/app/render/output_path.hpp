// Where the renderer may write a picture: a regular file or a new name, never a device, fifo,
// socket or folder in its place; and the folder for frames, made when missing.
#pragma once

#include <string>

namespace stereo {

// The file a picture for `path` is to replace: `path` itself, or with symbolic links followed the
// file they name (which may not exist yet). Returns "cannot write PATH: reason" when something
// other than a regular file stands there, the path cannot be looked at, or a link on the way is
// one the kernel would not follow either (another user's, in a sticky folder anyone may write
// to); empty when usable.
std::string outputFile(const std::string& path, std::string& target);

// Whether two files that outputFile() handed back are one file: by device and inode, or for new
// names by their folder's and the name, however the paths spell them.
bool sameFile(const std::string& a, const std::string& b);

// Makes `path` and its missing parents, as mkdir -p does (mode 0777 less the umask). Returns the
// refusal, empty when `path` is a folder afterwards.
std::string makeFolders(const std::string& path);

}  // namespace stereo
