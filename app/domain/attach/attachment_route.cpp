/*
 * Settles the kind first and asks the document viewer's name checks only afterwards, so pictures
 * and PDFs never reach them, and what they decline goes elsewhere only if its kind is known.
 */
#include "domain/attach/attachment_route.h"

#include <string>

#include "domain/attach/attach_kind.h"
#include "domain/viewer/document_format.h"

namespace voma {

AttachmentRoute attachmentRouteOf(std::string_view mime, std::string_view name) {
  const std::string type = mime.empty() ? mimeOfName(name) : std::string(mime);
  const AttachKind kind = attachKindOf(type, name);
  if (kind == AttachKind::image || kind == AttachKind::pdf) return AttachmentRoute::viewer;
  // By name, as the document viewer itself tells formats apart.
  if (formatFromExtension(name) || isPlainTextName(name)) return AttachmentRoute::documentViewer;
  return kind == AttachKind::other ? AttachmentRoute::viewer : AttachmentRoute::elsewhere;
}

}  // namespace voma
