#pragma once
// What the members page shows of the open book: its members by section (owners,
// each role, the ungrouped), and, when the page picks the people of an approval
// step, which of them are ticked. Picked ids of members who left stay picked.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <string>
#include <vector>

namespace voma {

class StateFollower;

class MembersPageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // Set once by a picking page: the ids chosen so far.
  Q_PROPERTY(QStringList picked READ picked WRITE setPicked NOTIFY changed)
  // Sections {key, title, rows}; rows {id, title, subtitle, color, icon, opens, owner, ticked}.
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
  Q_PROPERTY(bool manages READ manages NOTIFY changed)
  Q_PROPERTY(bool cloud READ cloud NOTIFY changed)

 public:
  explicit MembersPageModel(QObject* parent = nullptr);
  ~MembersPageModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QStringList picked() const;
  void setPicked(const QStringList& ids);
  QVariantList sections() const { return sections_; }
  bool manages() const { return manages_; }
  bool cloud() const { return cloud_; }

  Q_INVOKABLE void toggle(const QString& memberId);

 signals:
  void changed();

 private:
  void rebuild();

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  std::vector<std::string> picked_;
  QVariantList sections_;
  bool manages_ = false;
  bool cloud_ = false;
};

}  // namespace voma
