#pragma once
// The merchants the create-book wizard's accounts name before the book exists.
// The account form and its merchant picker share one list: a merchant added in
// the picker is appended here and offered the next time, and a name typed again
// (blanks around it aside) is the merchant already listed, never a second one.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <vector>

#include "domain/records/merchant.h"

namespace voma {

// The merchant of that trimmed name, appended with a fresh draft id when the list
// has none; none for a blank name.
const Merchant* addDraftMerchant(std::vector<Merchant>& list, const std::string& name, std::int64_t nowMicros);

class DraftMerchants : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY changed)

 public:
  using QObject::QObject;

  int count() const { return static_cast<int>(list_.size()); }
  // The distinct merchants of the drafts in draft options ({drafts: [...]}), in order.
  Q_INVOKABLE void seed(const QVariantMap& draftOptions);
  // Rows {id, name, icon} whose name matches the query (pinyin too), in list order.
  Q_INVOKABLE QVariantList rowsMatching(const QString& query) const;
  // The id of the merchant of that name, added when new; empty for a blank name.
  Q_INVOKABLE QString add(const QString& name);
  // {id, name, icon}; empty when the list has no such merchant.
  Q_INVOKABLE QVariantMap merchant(const QString& id) const;
  const std::vector<Merchant>& list() const { return list_; }

 signals:
  void changed();

 private:
  std::vector<Merchant> list_;
};

}  // namespace voma
