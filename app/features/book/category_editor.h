#pragma once
// What the category editor decides: its title, the name, colour and icon it
// starts with, the palette and icons it offers, and the save and delete it hands
// to the state. Stored mode adds or edits a category of the open book; draft mode
// edits a category that exists only in its caller and hands the edit back.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace voma {

struct Category;

class CategoryEditor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // 0 expense, 1 income: the type of a new category.
  Q_PROPERTY(int type READ type WRITE setType NOTIFY changed)
  // Stored mode: the category edited; empty adds one.
  Q_PROPERTY(QString categoryId READ categoryId WRITE setCategoryId NOTIFY changed)
  // The level-1 category a new one goes under; empty for none.
  Q_PROPERTY(QString parentId READ parentId WRITE setParentId NOTIFY changed)
  // Draft mode: {name, icon, color, type, parentId, …} of the caller's draft; empty in stored mode.
  Q_PROPERTY(QVariantMap draft READ draft WRITE setDraft NOTIFY changed)
  Q_PROPERTY(bool editing READ editing NOTIFY changed)
  Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString initialName READ initialName NOTIFY changed)
  Q_PROPERTY(QString initialIcon READ initialIcon NOTIFY changed)
  Q_PROPERTY(qint64 initialColor READ initialColor NOTIFY changed)
  Q_PROPERTY(QVariantList palette READ palette CONSTANT)
  Q_PROPERTY(QStringList iconKeys READ iconKeys CONSTANT)

 public:
  explicit CategoryEditor(QObject* parent = nullptr);

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  int type() const { return type_; }
  void setType(int type);
  QString categoryId() const { return categoryId_; }
  void setCategoryId(const QString& id);
  QString parentId() const { return parentId_; }
  void setParentId(const QString& id);
  QVariantMap draft() const { return draft_; }
  void setDraft(const QVariantMap& draft);

  bool isDraft() const { return !draft_.isEmpty(); }
  bool editing() const { return !initialName().isEmpty() && (isDraft() || !categoryId_.isEmpty()); }
  bool canDelete() const { return editing() && !isDraft(); }
  QString title() const;
  QString initialName() const;
  QString initialIcon() const;
  qint64 initialColor() const;
  QVariantList palette() const;
  QStringList iconKeys() const;

  // The name as kept: trimmed and cut to the width of a category name.
  Q_INVOKABLE static QString settleName(const QString& text);
  // Saves; `finished` carries the saved id (stored mode) or the edited draft.
  // A refusal by the state (the right to manage lost meanwhile) leaves the
  // dialog open and is told by `refused`.
  Q_INVOKABLE void save(const QString& name, const QString& icon, qint64 color);
  // A category that entries use stays: `refused` carries the notice.
  Q_INVOKABLE void remove();

 signals:
  void changed();
  // The dialog closes with this result (undefined after a deletion).
  void finished(const QVariant& result);
  void refused(const QString& notice);

 private:
  const Category* stored() const;
  void refuse_();

  QString localeName_ = QStringLiteral("en");
  int type_ = 0;
  QString categoryId_;
  QString parentId_;
  QVariantMap draft_;
};

}  // namespace voma
