/*
 * Gives QML access to plain C++ functions, turning their results into types QML can read, such as
 * maps with named entries. It keeps no state of its own.
 */
#include "widgets/frame_kit.h"

#include "theme/layout_rules.h"
#include "theme/voma_fonts.h"
#include "widgets/app_bar_rules.h"
#include "widgets/check_cycle.h"
#include "widgets/count_badge.h"
#include "widgets/currency_mark.h"
#include "widgets/notice_span.h"
#include "widgets/cover_face.h"

namespace voma {

QString FrameKit::badgeLabel(int count) { return countBadgeLabel(count); }
// The namespace has to be spelled out here and in the similar wrappers, or the name would find the
// member itself.
QString FrameKit::firstGrapheme(const QString& text) { return voma::firstGrapheme(text); }
QString FrameKit::coverSource(const QString& path) { return voma::coverSource(path); }

// Outside the wide layout the width follows the window: 400 px would give 320.
double FrameKit::drawerWidth(double windowWidth) { return isWideLayout(windowWidth) ? 360 : 0.8 * windowWidth; }
int FrameKit::drawerElevation(double windowWidth) { return isWideLayout(windowWidth) ? 8 : 0; }

}  // namespace voma

namespace voma {

QString FrameKit::localPath(const QUrl& url) { return url.toLocalFile(); }

}  // namespace voma

namespace voma {

QString FrameKit::appBarLeading(bool leadingGiven, bool implyLeading, bool canDismiss, bool inPanel) {
  return voma::appBarLeading(leadingGiven, implyLeading, canDismiss, inPanel);
}
double FrameKit::appBarTitleSpacing(const QString& leading) { return voma::appBarTitleSpacing(leading); }

QVariantMap FrameKit::noticeSpan(QQuickItem* root, double bandBottom) {
  // A null root counts as having no width.
  const NoticeSpan span = voma::noticeSpan(root ? root->width() : 0, actionsInBand(root, bandBottom));
  return {{QStringLiteral("x"), span.left}, {QStringLiteral("width"), span.width}};
}

QVariantMap FrameKit::currencyMark(const QString& code) {
  const CurrencyMark mark = voma::currencyMark(code, assetsFolder());
  return {{QStringLiteral("picture"), mark.picture}, {QStringLiteral("flag"), mark.flag}};
}

QVariant FrameKit::nextCheckValue(const QVariant& value, bool tristate) {
  // QML's undefined and null both arrive here as the mixed state.
  const bool mixed = !value.isValid() || value.isNull();
  const std::optional<bool> next = voma::nextCheckValue(mixed ? std::nullopt : std::optional(value.toBool()), tristate);
  // A null pointer reaches QML as null, whereas an empty QVariant would be undefined.
  return next ? QVariant(*next) : QVariant::fromValue(nullptr);
}

}  // namespace voma
