/*
 * Both path functions append the same folder name, so what one opens the other can name for
 * clearing; removal reports errors through a discarded code instead of throwing.
 */
#include "state/viewer/viewer_workspace_root.h"

#include <system_error>

#include "domain/platform/private_temp.h"

namespace voma {

std::filesystem::path viewerWorkspaceRoot(const std::filesystem::path& tempBase) {
  return privateTempDirPath(tempBase) / "odv_workspaces";
}

std::filesystem::path openViewerWorkspaceRoot(const std::filesystem::path& tempBase) {
  return privateTempDir(tempBase) / "odv_workspaces";
}

void clearViewerWorkspaces(const std::filesystem::path& root) {
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

}  // namespace voma
