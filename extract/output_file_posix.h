// The POSIX output writer's units, private to it: the look at a name (name_look_posix.cpp), the
// ways of putting the new file under it (placing_posix.cpp), and the making of the file, which
// uses both (output_file_posix.cpp).
#ifndef D88CUT_EXTRACT_OUTPUT_FILE_POSIX_H_
#define D88CUT_EXTRACT_OUTPUT_FILE_POSIX_H_

#include <sys/types.h>

#include <string>

#include "extract/output_file.h"
#include "platform/file_identity.h"

namespace extract {

constexpr mode_t kPermissionBits = 0777;

// What a look at a name saw.
struct Look {
  bool exists = false;
  mode_t mode = 0;       // the permission bits of the regular file it replaces
  bool regular = false;  // a regular file of its own, not a link, which may be replaced
  NameFacts facts;       // what the look found, for the message that says why not
  dev_t device = 0;
  ino_t index = 0;
  off_t size = 0;
};

// What may be done with the final name: kWritten when it may be replaced.
WriteResult LookAt(const char* name, const platform::FileIdentity* keep, Look& look);

// The look at what an exchange of names took out, now under `hidden`: the very file the first
// look passed needs no second one; anything else is looked at in full, and so is a file of the
// size of the file to keep, since a file made in the meantime may have the numbers of one
// removed.
WriteResult LookAgain(const char* hidden, const platform::FileIdentity* keep, const Look& first);

// The folder that holds `name`, as a path that ends in its separator, or ".".
std::string FolderOf(const char* name);

// Removes the hidden name, or, where it cannot go (an append-only folder, a folder that the
// exchange took out), records it as left behind. With the ending signals held back.
void RemoveHidden(const char* hidden, Leftover& left);

// Puts the whole file under the hidden name in the final name's place, or removes it where it is
// not whole or cannot go in.
WriteResult PlaceOrRemove(const char* hidden, const char* name, bool whole, const Look& first,
                          const platform::FileIdentity* keep, Leftover& left);

}  // namespace extract

#endif  // D88CUT_EXTRACT_OUTPUT_FILE_POSIX_H_
