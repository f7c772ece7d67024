#pragma once
// The activity log of one book: its filters and its rows, newest first. Rows are
// brought up to date after a change of the state, once per burst of notifications
// and in an event-loop turn of its own, so that the change that notified (a post,
// an edit) is not held up by a long history; a posted, edited or deleted entry is
// merged into the rows instead of all of them being gathered again. Each row's
// texts are made only when the view asks for it, so a long history costs little
// more than its rows' places.
#include <QAbstractListModel>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "state/activity/book_activity.h"

namespace voma {

class AppState;
class StateFollower;

class ActivityLogModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY settingsChanged)
  Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY settingsChanged)
  // The chosen scope; "" lists every row.
  Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY settingsChanged)
  // {label, scope} in the strip's order.
  Q_PROPERTY(QVariantList filters READ filters NOTIFY settingsChanged)
  Q_PROPERTY(int count READ rowCount NOTIFY rowsChanged)

 public:
  enum Role {
    TitleRole = Qt::UserRole + 1,
    DetailRole,
    BeforeRole,  // the amount before an edit changed it, else empty
    AfterRole,   // the amount shown; empty without one
    ToneRole,    // "expense", "income", "transfer", "doc:<kind>" or ""
    ScopeRole,
    SubjectRole,
    OpensRole,
  };

  explicit ActivityLogModel(QObject* parent = nullptr);
  ~ActivityLogModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString bookId() const { return bookId_; }
  void setBookId(const QString& id);
  QString scope() const { return scope_; }
  void setScope(const QString& scope);
  QVariantList filters() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void settingsChanged();
  void rowsChanged();

 private:
  struct Face {
    QString title, detail, before, after, tone, scope, subject;
    bool opens = false;
  };
  void rebuild();
  bool takeRows(const AppState& state);
  void rebuildSoon();
  const Face& faceOf(int row) const;
  Face makeFace(const AppState& state, const ActivityEntry& entry) const;

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QString bookId_;
  QString scope_;
  std::optional<ActivityGathering> gathering_;  // the rows listed, to merge changes into
  mutable std::unordered_map<int, Face> faces_;
  // The state changed since the rows were gathered: their places may be stale.
  bool stale_ = false;
  QTimer regather_;
};

}  // namespace voma
