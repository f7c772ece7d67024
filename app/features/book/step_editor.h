#pragma once
// The approval-step editor behind its dialog: one route of the book that was open
// when it started, edited in a working copy (StepDraft) and saved only when the
// same book is still open. A save the state turns down leaves the editor open with
// a notice; a book switched meanwhile closes it with nothing saved.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "features/book/step_draft.h"

namespace voma {

class StepEditor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // "expense" … "payment", or "payment_corp" for the corporate payment route.
  Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString hint READ hint NOTIFY changed)
  // Rows {id, number, label, people, memberIds, unset, fixed, index, canRemove}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  // What "Add step" offers: {type, label}; a single approval is added at once.
  Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
  Q_PROPERTY(bool addsAtOnce READ addsAtOnce NOTIFY changed)
  Q_PROPERTY(bool hasUnset READ hasUnset NOTIFY changed)
  // The book's members a step may be given: {id, label}.
  Q_PROPERTY(QVariantList members READ members NOTIFY changed)

 public:
  explicit StepEditor(QObject* parent = nullptr);
  ~StepEditor() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString kind() const { return kind_; }
  // Starts the working copy from the open book's route.
  void setKind(const QString& kind);
  QString title() const;
  QString hint() const;
  QVariantList rows() const;
  QVariantList choices() const;
  bool addsAtOnce() const { return draft_ && draft_->entryKind(); }
  bool hasUnset() const { return draft_ && draft_->hasUnset(); }
  QVariantList members() const;

  Q_INVOKABLE void add(int type);
  Q_INVOKABLE void remove(const QString& id);
  Q_INVOKABLE void move(int from, int to);
  Q_INVOKABLE void setMembers(const QString& id, const QStringList& memberIds);
  // Saves the working copy; `finished` closes the dialog, `refused` keeps it.
  Q_INVOKABLE void save();

 signals:
  void changed();
  void finished(bool saved);
  void refused(const QString& notice);

 private:
  QString localeName_ = QStringLiteral("en");
  QString kind_;
  std::string bookId_;
  std::unique_ptr<StepDraft> draft_;
  bool saving_ = false;
};

}  // namespace voma
