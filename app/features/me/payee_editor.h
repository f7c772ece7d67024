#pragma once
// One reimbursement payee being added or edited: its fields, its payment-code
// picture and saving it. An edit keeps the payee's id, so the saved payee keeps
// its place in the list. Nothing is stored until the user saves; a failed save
// leaves the page open with its input and Save usable again.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <string>

#include "domain/records/reimburse_payee.h"

namespace voma {

class ReimbursePayeeEditor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Set once by the page: the payee to edit, or empty for a new one.
  Q_PROPERTY(QString payeeId READ payeeId WRITE load NOTIFY changed)
  Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
  Q_PROPERTY(QString institution MEMBER institution_ NOTIFY changed)
  Q_PROPERTY(QString name MEMBER name_ NOTIFY changed)
  Q_PROPERTY(QString account MEMBER account_ NOTIFY changed)
  Q_PROPERTY(QString note MEMBER note_ NOTIFY changed)
  // A data URL of the picture, empty without one.
  Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString localeName MEMBER localeName_ NOTIFY changed)

 public:
  // Tests replace the state's calls.
  struct Calls {
    std::function<QCoro::Task<>(ReimbursePayee)> save;
    std::function<QCoro::Task<>(std::string)> remove;
  };
  explicit ReimbursePayeeEditor(QObject* parent = nullptr);
  void setCalls(Calls calls) { calls_ = std::move(calls); }

  QString payeeId() const { return QString::fromStdString(id_); }
  void load(const QString& payeeId);
  bool isNew() const { return isNew_; }
  QString imageUrl() const;
  bool saving() const { return saving_; }

  // The payee the fields make: the institution, name, account and note trimmed.
  ReimbursePayee payee() const;

  Q_INVOKABLE void save();
  Q_INVOKABLE void remove();
  // Reads a picked picture, no wider or higher than 1600 pixels; a file that is no picture changes nothing.
  Q_INVOKABLE void pickImage(const QString& path);
  Q_INVOKABLE void removeImage();

 signals:
  void changed();
  // Saved or deleted: the page closes.
  void finished();
  // A text for a failure notice; the page stays.
  void failed(const QString& text);

 private:
  QString text(const char* en, const char* ru, const char* zh) const;
  // Runs the change with Save disabled; the page closes after it, or stays with the failure's notice.
  void store(std::function<QCoro::Task<>()> call, const QString& failure);

  Calls calls_;
  std::string id_;
  bool isNew_ = true;
  QString institution_;
  QString name_;
  QString account_;
  QString note_;
  std::optional<std::string> image_;
  bool saving_ = false;
  QString localeName_ = QStringLiteral("en");
};

}  // namespace voma
