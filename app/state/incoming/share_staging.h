#pragma once
// Staging a queue batch for an editor: each file is checked against the
// attachment rules (fifteen kinds, 8 MiB each) by its size alone; only a picture
// over 8 MiB and at most 24 MiB is read, and re-encoded off the UI thread into a
// smaller copy in the private temporary folder. A file that fails affects only
// itself; staging never changes the queue or its files.
#include <QCoro/QCoroTask>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/platform/private_temp.h"
#include "state/incoming/share_item.h"

namespace voma {

// The name to show for a queue path without a stored one: its last "\"-or-"/"
// segment, cut before a "?".
std::string shareFileName(const std::string& path);
// Whether the name's extension is one an attachment may have.
bool shareKindAllowed(const std::string& name);

// base: where the private temporary folder is (the user's runtime folder when
// there is one, as for every other copy).
QCoro::Task<ShareBatch> stageSharePaths(std::vector<std::string> paths, std::map<std::string, std::string> names,
                                        std::filesystem::path base = privateTempBase());

}  // namespace voma
