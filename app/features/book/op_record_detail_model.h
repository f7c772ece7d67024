#pragma once
// The change records of one subject, newest first, as the record page shows them:
// each with its title, amount, readable change lines and who made it when; above
// them the entry's card, or the subject's name.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace voma {

class StateFollower;

class OpRecordDetailModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY changed)
  Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY changed)
  Q_PROPERTY(QString subjectId READ subjectId WRITE setSubjectId NOTIFY changed)
  // The entry's card {txId, type, tone, line, amount} while the entry is in the book; else empty.
  Q_PROPERTY(QVariantMap txCard READ txCard NOTIFY changed)
  // The subject's name over other subjects' records; empty when it has none.
  Q_PROPERTY(QString subjectTitle READ subjectTitle NOTIFY changed)
  // {title, before, after, tone, lines, detail}.
  Q_PROPERTY(QVariantList records READ records NOTIFY changed)

 public:
  explicit OpRecordDetailModel(QObject* parent = nullptr);
  ~OpRecordDetailModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString bookId() const { return bookId_; }
  void setBookId(const QString& id);
  QString scope() const { return scope_; }
  void setScope(const QString& scope);
  QString subjectId() const { return subjectId_; }
  void setSubjectId(const QString& id);
  QVariantMap txCard() const { return txCard_; }
  QString subjectTitle() const { return subjectTitle_; }
  QVariantList records() const { return records_; }

 signals:
  void changed();

 private:
  void rebuild();
  void setInput(QString& field, const QString& value);

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QString bookId_;
  QString scope_;
  QString subjectId_;
  QVariantMap txCard_;
  QString subjectTitle_;
  QVariantList records_;
};

}  // namespace voma
