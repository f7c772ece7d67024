#pragma once
// The category tree of the open book as its page shows it (expense groups, then
// income groups, each with its level-2 categories in stored order), whether this
// member may change it, and the changes handed to the state. A change the state
// refuses is told by `refused`, never taken for done.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace voma {

class StateFollower;

class CategoriesModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // What the page asked for; a member who does not manage the book never manages.
  Q_PROPERTY(bool managingWanted READ managingWanted WRITE setManagingWanted NOTIFY changed)
  Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
  Q_PROPERTY(bool managing READ managing NOTIFY changed)
  // [{type, title, groups: [{id, name, color, loose, children: [{id, name, icon, color}]}]}]; a
  // type's last group may be the loose one (id empty) of the level-2 categories without a place,
  // which also holds `targets`, the groups of its type to move them into: [{value: id, label: name}].
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

 public:
  explicit CategoriesModel(QObject* parent = nullptr);
  ~CategoriesModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  bool managingWanted() const { return managingWanted_; }
  void setManagingWanted(bool wanted);
  bool canManage() const { return canManage_; }
  bool managing() const { return managingWanted_ && canManage_; }
  QVariantList sections() const { return sections_; }

  Q_INVOKABLE static QString settleName(const QString& text);
  Q_INVOKABLE void addGroup(int type, const QString& typed);
  Q_INVOKABLE void renameGroup(const QString& id, const QString& typed);
  // Why the category may not be deleted ("" when it may): a group with
  // level-2 categories, or a category that entries use.
  Q_INVOKABLE QString deleteBlock(const QString& id) const;
  Q_INVOKABLE void remove(const QString& id);
  // Puts a category without a place under the group; a refusal says so.
  Q_INVOKABLE void moveToGroup(const QString& id, const QString& groupId);
  // `to` is counted after the moved row was taken out of its group's list.
  Q_INVOKABLE void reorder(int type, int from, int to, const QString& groupId);

 signals:
  void changed();
  void refused(const QString& notice);

 private:
  void rebuild();
  bool stillManages_() const;
  void refuse_();

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  bool managingWanted_ = false;
  bool canManage_ = false;
  QVariantList sections_;
};

}  // namespace voma
