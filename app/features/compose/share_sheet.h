#pragma once
// The desktop's share sheet for attachments the viewer hands out. Linux has no
// system share sheet, so this is a small one of our own: the desktop's e-mail
// composer with the files attached, or a copy of each into a folder the user
// picks. A test puts a stand-in in its place by naming a folder in
// VOMA_TEST_SHARE_SHEET_DIR: whatever is shared is then copied there.
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

namespace voma {

struct ShareFile {
  std::filesystem::path path;  // the private copy
  std::string name;            // the name it is shared under
};

// The stand-in's folder; empty when the desktop's own services are used.
QString shareSheetStandIn();

// Starts the e-mail composer with the files attached. False when it could not be started.
bool composeEmailWith(const std::vector<ShareFile>& files);

// Copies each file into the folder under its name; a file already there keeps its
// place and the copy takes the name with " (2)", " (3)" ... before the extension.
// False when any copy failed (the copies made stay).
bool copyFilesInto(const std::vector<ShareFile>& files, const std::filesystem::path& folder);

}  // namespace voma
