#pragma once
// Where this run's workspaces live. They hold decrypted document bytes, so they
// go into the user's private temporary folder, the one every other decrypted
// copy goes to; they are cleared when the program starts (what a killed run
// left) and when the viewer's work ends, and go with it when local data is
// purged.
#include <filesystem>

#include "domain/platform/private_temp.h"

namespace voma {

// The private temporary folder's "odv_workspaces"; nothing is created.
std::filesystem::path viewerWorkspaceRoot(const std::filesystem::path& tempBase = privateTempBase());

// The same folder, made ready for writing: the private folder is created and
// checked to be this user's alone. Throws when it is not.
std::filesystem::path openViewerWorkspaceRoot(const std::filesystem::path& tempBase = privateTempBase());

// Removes the root and everything in it; a missing root is fine. Never throws:
// a folder that cannot go now goes at the next start.
void clearViewerWorkspaces(const std::filesystem::path& root);

}  // namespace voma
