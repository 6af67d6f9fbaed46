// The names that only POSIX systems give an output: symbolic links, FIFOs and sockets.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "output_file_fixture.h"

namespace d88test {

namespace fs = std::filesystem;
using extract::WriteResult;

// Pairs each kind of name found on POSIX systems with the result a write to it must give. Each
// lambda makes OUT in the folder it is handed, along with whatever OUT leads to, and returns false
// where the system cannot make it. The aliases work the same way, but lead OUT to the file named
// keep in that folder.
std::vector<Planted> PlatformPlantings() {
  return {
      {"a symbolic link to a file",
       [](const fs::path& dir) {
         PlantFile(dir / "other");
         // A relative target is resolved from the folder that holds the link, so this leads to
         // dir/other whatever the working directory is.
         fs::create_symlink("other", dir / "OUT");
         return true;
       },
       WriteResult::kWritten},
      {"a dangling symbolic link",
       [](const fs::path& dir) {
         fs::create_symlink("other", dir / "OUT");
         return true;
       },
       WriteResult::kWritten},
      {"a symbolic link to a directory",
       [](const fs::path& dir) {
         fs::create_directory(dir / "other");
         fs::create_symlink("other", dir / "OUT");
         return true;
       },
       WriteResult::kNotAFile},
      {"a symbolic link to a device",
       [](const fs::path& dir) {
         fs::create_symlink("/dev/null", dir / "OUT");
         return true;
       },
       WriteResult::kNotAFile},
      // A link whose target cannot be reached leads nowhere, however it fails to.
      {"a symbolic link that leads to itself",
       [](const fs::path& dir) {
         fs::create_symlink("OUT", dir / "OUT");
         return true;
       },
       WriteResult::kWritten},
      {"a symbolic link round a loop of two",
       [](const fs::path& dir) {
         fs::create_symlink("loop", dir / "OUT");
         fs::create_symlink("OUT", dir / "loop");
         return true;
       },
       WriteResult::kWritten},
      {"a symbolic link through a regular file",
       [](const fs::path& dir) {
         PlantFile(dir / "other");
         // The target needs "other" to be a folder, but it is a regular file, so the lookup fails
         // with ENOTDIR rather than ENOENT.
         fs::create_symlink("other/x", dir / "OUT");
         return true;
       },
       WriteResult::kWritten},
      {"a symbolic link through a missing folder",
       [](const fs::path& dir) {
         fs::create_symlink("none/x", dir / "OUT");
         return true;
       },
       WriteResult::kWritten},
      {"a FIFO", [](const fs::path& dir) { return mkfifo((dir / "OUT").c_str(), 0600) == 0; },
       WriteResult::kNotAFile},
      {"a socket",
       [](const fs::path& dir) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = (dir / "OUT").string();
         // The path must leave room for the terminating null, which copy does not add and the
         // zeroed address supplies. Where sun_path has 108 bytes, a path of 107 fits and one of
         // 108 is refused.
         if (path.size() >= sizeof address.sun_path) {
           return false;
         }
         path.copy(address.sun_path, path.size());
         const int socket_descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
         const bool bound =
             bind(socket_descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         // Closing the descriptor does not remove the name that bind made, so OUT stays in the
         // folder as a socket.
         close(socket_descriptor);
         return bound;
       },
       WriteResult::kNotAFile},
  };
}

std::vector<Alias> PlatformAliases() {
  return {
      {"a symbolic link",
       [](const fs::path& dir) {
         fs::create_symlink("keep", dir / "OUT");
         return true;
       }},
      {"a link to a link",
       [](const fs::path& dir) {
         fs::create_symlink("keep", dir / "link");
         fs::create_symlink("link", dir / "OUT");
         return true;
       }},
      {"a link through a folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "sub");
         // Resolved from dir/sub, not from dir: OUT leads to dir/sub/up, which leads to
         // dir/sub/../keep, that is dir/keep.
         fs::create_symlink("../keep", dir / "sub" / "up");
         fs::create_symlink("sub/up", dir / "OUT");
         return true;
       }},
  };
}

}  // namespace d88test
