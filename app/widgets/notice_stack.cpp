/*
 * Keeps the pending notices as a list model. Both ways of showing a notice build an item and pass
 * it to one add step, which gives it an id and appends it. Removal and the action press find it
 * again by that id, since rows shift as earlier notices go. Colour and glyph are not stored but
 * derived from the kind when the view asks for them.
 */
#include "widgets/notice_stack.h"

#include <atomic>
#include <utility>

#include "theme/outline_glyphs.h"
#include "theme/voma_icons.h"

namespace voma {
namespace {

// The counter is shared by the whole process and atomic, so ids stay distinct even across threads;
// the first is 1, which keeps them apart from the -1 of a refused notice.
int nextNoticeId() {
  static std::atomic<int> counter{0};
  return ++counter;
}

}  // namespace

NoticeKind noticeKindFromName(const QString& name) {
  if (name == QLatin1String("success")) return NoticeKind::success;
  if (name == QLatin1String("failure")) return NoticeKind::failure;
  return NoticeKind::info;
}

QRgb noticeKindColor(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::success: return 0xFF1F8A5B;
    case NoticeKind::failure: return 0xFFC43C3C;
    case NoticeKind::info: break;
  }
  // Info leaves the switch and ends here, as would a value outside the enum.
  return 0xFFC8924A;
}

char32_t noticeKindGlyph(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::success: return outline_glyph::kSuccess;
    case NoticeKind::failure: return outline_glyph::kFailure;
    case NoticeKind::info: break;
  }
  return outline_glyph::kInfo;
}

int NoticeStack::show(const QString& text, const QString& kind, int durationMs) {
  return add({0, text, noticeKindFromName(kind), durationMs, {}});
}

int NoticeStack::showWithAction(const QString& text, const QString& kind, const QString& action) {
  // The zero duration is what marks the notice as staying until the user acts.
  return add({0, text, noticeKindFromName(kind), 0, action});
}

int NoticeStack::add(NoticeItem item) {
  if (item.text.isEmpty()) return -1;
  item.id = nextNoticeId();
  const int row = count();
  // Views must hear of the row before the vector grows; the new row's index equals the old count.
  beginInsertRows({}, row, row);
  items_.push_back(std::move(item));
  endInsertRows();
  emit countChanged();
  return items_.back().id;
}

void NoticeStack::act(int id) {
  // Removal comes first and decides the signal: a second press on the same notice finds no id and
  // reports nothing.
  if (remove(id)) emit actionTriggered(id);
}

bool NoticeStack::remove(int id) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].id != id) continue;
    const int row = static_cast<int>(i);
    beginRemoveRows({}, row, row);
    items_.erase(items_.begin() + row);
    endRemoveRows();
    emit countChanged();
    return true;
  }
  return false;
}

// A flat list: a valid parent is a row, and rows have no children.
int NoticeStack::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant NoticeStack::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const NoticeItem& item = items_[static_cast<size_t>(index.row())];
  switch (role) {
    case IdRole: return item.id;
    case TextRole: return item.text;
    case KindRole: return static_cast<int>(item.kind);
    case DurationRole: return item.durationMs;
    case ColorRole: return QColor::fromRgba(noticeKindColor(item.kind));
    case GlyphRole: return VomaIcons::glyph(noticeKindGlyph(item.kind));
    case ActionRole: return item.action;
    default: return {};
  }
}

QHash<int, QByteArray> NoticeStack::roleNames() const {
  return {{IdRole, "noticeId"},      {TextRole, "text"},   {KindRole, "kind"},
          {DurationRole, "duration"}, {ColorRole, "tint"}, {GlyphRole, "glyph"},
          {ActionRole, "action"}};
}

}  // namespace voma
