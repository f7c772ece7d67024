#pragma once
// What the document settings show and switch for their book: the kinds of entry
// and document it offers, each route's summary, and the corporate payment route.
// Switches reach the state only while that book is still open; a switch the state
// turns down says so in `refused` and shows the stored flag again.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace voma {

class AppState;
class StateFollower;

class DocumentSettingsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // The book the page was opened for; empty takes the open book.
  Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY changed)
  // Flags by kind name: expense, income, transfer, advance, payment, collect, reimburse.
  Q_PROPERTY(QVariantMap features READ features NOTIFY changed)
  Q_PROPERTY(bool corpOn READ corpOn NOTIFY changed)
  Q_PROPERTY(bool manages READ manages NOTIFY changed)
  // Summary rows {number, label, people} by kind name, "payment_corp" included.
  Q_PROPERTY(QVariantMap routes READ routes NOTIFY changed)

 public:
  explicit DocumentSettingsModel(QObject* parent = nullptr);
  ~DocumentSettingsModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString bookId() const { return bookId_; }
  void setBookId(const QString& id);
  QVariantMap features() const { return features_; }
  bool corpOn() const { return corpOn_; }
  bool manages() const { return manages_; }
  QVariantMap routes() const { return routes_; }

  Q_INVOKABLE QString kindTitle(const QString& kind) const;
  Q_INVOKABLE void setFeature(const QString& kind, bool on);
  Q_INVOKABLE void setCorpOn(bool on);

 signals:
  void changed();
  void refused(const QString& notice);

 private:
  void rebuild();
  void awaitSaved(std::function<QCoro::Task<bool>(AppState&)> save);

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QString bookId_;
  QVariantMap features_;
  bool corpOn_ = false;
  bool manages_ = false;
  QVariantMap routes_;
};

}  // namespace voma
