#include "widgets/frame_kit.h"

#include "theme/layout_rules.h"
#include "widgets/count_badge.h"
#include "widgets/cover_face.h"

namespace voma {

QString FrameKit::badgeLabel(int count) { return countBadgeLabel(count); }
QString FrameKit::firstGrapheme(const QString& text) { return voma::firstGrapheme(text); }
QString FrameKit::coverSource(const QString& path) { return voma::coverSource(path); }

double FrameKit::drawerWidth(double windowWidth) { return isWideLayout(windowWidth) ? 360 : 0.8 * windowWidth; }
int FrameKit::drawerElevation(double windowWidth) { return isWideLayout(windowWidth) ? 8 : 0; }

}  // namespace voma

namespace voma {

QString FrameKit::localPath(const QUrl& url) { return url.toLocalFile(); }

}  // namespace voma
