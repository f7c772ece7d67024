#pragma once
// One file handed in from outside (dropped on the window or shared into the
// program) and staged for an editor: the name to show, the path to read, its size
// and the source the intake acknowledges once an editor took it (none: the path).
#include <QFuture>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/attach/attach_kind.h"
#include "state/incoming/share_item.h"

namespace voma {

using SharedFile = ShareItem;

// Pictures of at most 24 MiB are re-encoded off the UI thread into a smaller JPEG
// copy in the user's private temporary folder ("voma-share-…"); none when it is no
// picture, cannot be read, or the copy would not be smaller or would pass 8 MiB.
QFuture<std::optional<SharedFile>> shrinkSharedImage(const SharedFile& item);
// Whether a path is one of the copies shrinkSharedImage made.
bool isSharedImageCopy(const std::string& path);

}  // namespace voma
