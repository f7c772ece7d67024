#pragma once
// Notices: short message cards that slide down from the top of the window, stay a
// while and slide away; pending notices of a window stack up in arrival order.
// The stack is the list model the window's notice layer draws.
#include <QAbstractListModel>
#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace voma {

enum class NoticeKind { success, failure, info };

struct NoticeItem {
  int id;
  QString text;
  NoticeKind kind;
  int durationMs;
};

// Kind by its word ("success", "failure", "info"); anything else is info.
NoticeKind noticeKindFromName(const QString& name);
QRgb noticeKindColor(NoticeKind kind);
char32_t noticeKindGlyph(NoticeKind kind);

class NoticeStack : public QAbstractListModel {
  Q_OBJECT
  QML_NAMED_ELEMENT(VomaNotice)
  QML_SINGLETON
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { IdRole = Qt::UserRole + 1, TextRole, KindRole, DurationRole, ColorRole, GlyphRole };

  using QAbstractListModel::QAbstractListModel;

  // Adds a notice unless the text is empty; returns its id, or -1 when nothing
  // was added. Ids grow by one per notice across the whole process.
  Q_INVOKABLE int show(const QString& text, const QString& kind = QStringLiteral("info"), int durationMs = 2000);
  // Removes the notice with that id; false when there was none.
  Q_INVOKABLE bool remove(int id);

  int count() const { return static_cast<int>(items_.size()); }
  const std::vector<NoticeItem>& items() const { return items_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void countChanged();

 private:
  std::vector<NoticeItem> items_;
};

}  // namespace voma
