#pragma once
// What the home board and its card settings page show: the card list of the state,
// each card with the figures of the open book, the choices of the add sheet, and
// the card-list operations. It follows the state and rebuilds on each notification.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "domain/figures/dashboard.h"

namespace voma {

class AppState;
class StateFollower;

class HomeBoard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The locale tag of the texts and dates ("en", "ru", "zh").
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // One map per card, in the stored order: id, type, title and what its view shows.
  Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
  // The add sheet's rows: choice, title, hint, added.
  Q_PROPERTY(QVariantList addChoices READ addChoices NOTIFY changed)
  Q_PROPERTY(bool canSeeBalance READ canSeeBalance NOTIFY changed)
  Q_PROPERTY(bool cloudBook READ cloudBook NOTIFY changed)
  // Documents and announced documents waiting for this member.
  Q_PROPERTY(int pending READ pending NOTIFY changed)
  Q_PROPERTY(int waitingHints READ waitingHints NOTIFY changed)
  Q_PROPERTY(bool syncing READ syncing NOTIFY syncingChanged)

 public:
  explicit HomeBoard(QObject* parent = nullptr);
  ~HomeBoard() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QVariantList cards() const { return cards_; }
  QVariantList addChoices() const;
  bool canSeeBalance() const;
  bool cloudBook() const;
  int pending() const { return pending_; }
  int waitingHints() const { return waitingHints_; }
  bool syncing() const { return syncing_; }

  // "today", "span" (with the picked periods), "chart", "expense", "income",
  // "netWorth", "receivable" or "payable".
  Q_INVOKABLE void addCard(const QString& choice, const QStringList& periods = {});
  Q_INVOKABLE void removeCard(const QString& id);
  Q_INVOKABLE void setPeriods(const QString& id, const QStringList& periods);
  Q_INVOKABLE void moveCard(int from, int to);
  // Pull-to-refresh: one sync of the open book; `syncing` until it ends.
  Q_INVOKABLE void syncNow();
  // Period names in the stored order, without today.
  Q_INVOKABLE static QStringList orderedPeriods(const QStringList& periods);

  // Rebuilds the cards now (the board does so on each notification).
  void rebuild();

 signals:
  void changed();
  void syncingChanged();

 private:
  QVariantList buildCards(AppState& state) const;

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QVariantList cards_;
  bool syncing_ = false;
  int pending_ = 0;
  int waitingHints_ = 0;
};

}  // namespace voma
