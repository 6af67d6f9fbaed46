// Windows gives an output no name of its own kind: a symbolic link needs a privilege there, and
// there are no FIFOs or sockets in a folder.
#include "output_file_fixture.h"

namespace d88test {

std::vector<Planted> PlatformPlantings() {
  return {};
}

std::vector<Alias> PlatformAliases() {
  return {};
}

}  // namespace d88test
