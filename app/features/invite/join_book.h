#pragma once
// The join page's work: the saved cloud this device waits on (none until the
// user picks one), a poll of it every two seconds, and joining every book whose
// invitation it finds, one after the other. A join that did not finish holds its
// invitation for "Retry". Polls, joins and retries never overlap; a poll whose
// cloud was changed meanwhile drops its answer and the new cloud is polled at once.
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "domain/records/local_profile.h"
#include "domain/sync/invite_packages.h"

namespace voma {

class StateFollower;

class JoinBook : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // Rows {id, title, subtitle, chosen}, in saved order.
  Q_PROPERTY(QVariantList clouds READ clouds NOTIFY changed)
  // A saved cloud is chosen and still saved: polls run.
  Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
  // "progress", "retry" or "waiting".
  Q_PROPERTY(QString view READ view NOTIFY changed)
  Q_PROPERTY(QString deviceCode READ deviceCode NOTIFY changed)
  Q_PROPERTY(QString deviceCardText READ deviceCardText NOTIFY changed)
  // The opening's whole percentage, or -1 while it is not known.
  Q_PROPERTY(int percent READ percent NOTIFY changed)

 public:
  static constexpr int kPollMs = 2000;

  explicit JoinBook(QObject* parent = nullptr);
  ~JoinBook() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QVariantList clouds() const { return clouds_; }
  bool waiting() const { return chosen().has_value(); }
  QString view() const;
  QString deviceCode() const;
  QString deviceCardText() const;
  int percent() const;

  Q_INVOKABLE void select(const QString& cloudId);
  Q_INVOKABLE void poll();
  Q_INVOKABLE void retry();
  // Puts this device's card on the clipboard (empty before the identity is bound).
  Q_INVOKABLE void copyCard() const;

 signals:
  void changed();
  void joined();

 private:
  std::optional<SavedCloud> chosen() const;
  void rebuild();
  void settle(const QString& asked);

  std::unique_ptr<StateFollower> follower_;
  QTimer timer_;
  QString localeName_ = QStringLiteral("en");
  QString chosenId_;
  bool polling_ = false;
  bool joining_ = false;
  std::optional<ClaimedBook> unfinished_;
  QVariantList clouds_;
};

}  // namespace voma
