#pragma once
// The saved reimbursement payees as the list page shows them, read again
// whenever the state notifies: the institution, then the masked name and the
// masked account tail where there are any, the note, and the payment-code picture.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "domain/records/reimburse_payee.h"

namespace voma {

class StateFollower;

class ReimbursePayeeList : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // {id, institution, masked, note, image}: image is a data URL, empty without a picture.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

 public:
  explicit ReimbursePayeeList(QObject* parent = nullptr);
  ~ReimbursePayeeList() override;

  QVariantList rows() const { return rows_; }

  // What follows the institution in a payee's title: " · " and each masked part
  // present, the name's then the account's (" · **e · ****2345").
  static QString maskedPartsOf(const ReimbursePayee& payee);
  // A picture's bytes as a URL an image element can show; empty for none.
  static QString imageUrlOf(const std::optional<std::string>& image);

 signals:
  void changed();

 private:
  void rebuild();

  std::unique_ptr<StateFollower> follower_;
  QVariantList rows_;
};

}  // namespace voma
