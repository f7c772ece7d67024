#pragma once
// Notices: short message cards that slide down from the top of the window, stay a
// while and slide away; pending notices of a window stack up in arrival order.
// A notice with an action stays until the user presses its action or dismisses
// it. The stack is the list model the window's notice layer draws.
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
  int durationMs;  // 0: stays until the user acts on it
  QString action;  // the label of its action; empty for none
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
  enum Role { IdRole = Qt::UserRole + 1, TextRole, KindRole, DurationRole, ColorRole, GlyphRole, ActionRole };

  using QAbstractListModel::QAbstractListModel;

  // Adds a notice unless the text is empty; returns its id, or -1 when nothing
  // was added. Ids grow by one per notice across the whole process.
  Q_INVOKABLE int show(const QString& text, const QString& kind = QStringLiteral("info"), int durationMs = 2000);
  // A notice that stays until the user presses its action (labelled `action`) or
  // dismisses it; the press comes back as actionTriggered with its id.
  Q_INVOKABLE int showWithAction(const QString& text, const QString& kind, const QString& action);
  // Removes the notice with that id; false when there was none.
  Q_INVOKABLE bool remove(int id);
  // The user pressed the notice's action: it goes, and its owner hears of it.
  Q_INVOKABLE void act(int id);

  int count() const { return static_cast<int>(items_.size()); }
  const std::vector<NoticeItem>& items() const { return items_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void countChanged();
  void actionTriggered(int id);

 private:
  int add(NoticeItem item);

  std::vector<NoticeItem> items_;
};

}  // namespace voma
