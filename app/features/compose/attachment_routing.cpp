/*
 * Turns an attachment's type and name, read from a QML map, into the word QML branches on; what
 * neither viewer takes becomes "elsewhere".
 */
#include "features/compose/attachment_routing.h"

#include "domain/attach/attachment_route.h"

namespace voma {

QString AttachmentRouting::routeOf(const QVariantMap& file) {
  switch (attachmentRouteOf(file.value("mime").toString().toStdString(), file.value("name").toString().toStdString())) {
    case AttachmentRoute::viewer: return QStringLiteral("viewer");
    case AttachmentRoute::documentViewer: return QStringLiteral("document");
    case AttachmentRoute::elsewhere: break;
  }
  return QStringLiteral("elsewhere");
}

}  // namespace voma
