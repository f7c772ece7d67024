#pragma once
// What the sync status page of one cloud book shows: the activity icon and label,
// the last complete sync, the items still waiting for the server, and the runs of
// its "Sync now" dialog (a run that a newer run overtook is reported as stale).
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <string>

#include "features/home/book_sync_face.h"
#include "features/home/sync_status_rules.h"
#include "state/sync_status.h"

namespace voma {

class AppState;
class StateFollower;

class SyncStatusBoard : public BookSyncFace {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString lastSyncLine READ lastSyncLine NOTIFY changed)
  Q_PROPERTY(QString lastSyncTooltip READ lastSyncTooltip NOTIFY changed)
  Q_PROPERTY(QString cardTooltip READ cardTooltip NOTIFY changed)
  Q_PROPERTY(bool syncVisible READ syncVisible NOTIFY changed)
  // The book lives on a sync server (only such books have a sync status to show).
  Q_PROPERTY(bool cloudBook READ cloudBook NOTIFY changed)
  // key, title, detail, hasAmount, cents, currency, colorOf, colorKind.
  Q_PROPERTY(QVariantList items READ items NOTIFY changed)

 public:
  explicit SyncStatusBoard(QObject* parent = nullptr);
  ~SyncStatusBoard() override;

  QString lastSyncLine() const { return lastSyncLine_; }
  QString lastSyncTooltip() const { return lastSyncTooltip_; }
  QString cardTooltip() const { return cardTooltip_; }
  bool syncVisible() const { return syncVisible_; }
  bool cloudBook() const { return cloudBook_; }
  QVariantList items() const { return items_; }

  // Starts a run of the book's sync and returns its number; `runEnded` tells how it went.
  Q_INVOKABLE int startRun();
  // The user text of an error word.
  Q_INVOKABLE QString statusText(const QString& word) const;

  void rebuild() override;

 signals:
  // success: no status word and not removed; text: the failure's text.
  void runEnded(int run, bool success, int pushedCount, const QString& text);

 private:
  std::unique_ptr<StateFollower> follower_;
  QString lastSyncLine_;
  QString lastSyncTooltip_;
  QString cardTooltip_;
  bool syncVisible_ = false;
  bool cloudBook_ = false;
  QVariantList items_;
  int runs_ = 0;
};

// What the state tells of one book's sync activity, as the chip and the page read it.
struct SyncActivityReading {
  SyncActivity activity;
  QStringList pending;
  std::optional<SyncFailNotice> notice;
  std::optional<std::int64_t> lastSync;
};
SyncActivityReading readSyncActivity(const AppState* state, const std::string& book);

// The last-sync line and its tooltip: "Last synced Today 09:30"; "No record yet"
// when the book never synced in full.
struct SyncTimeText {
  QString line;
  QString tooltip;
};
SyncTimeText syncTimeText(const QString& localeName, const QString& prefix, std::optional<std::int64_t> millis);

}  // namespace voma
