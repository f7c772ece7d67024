#pragma once
// What the detail page of one entry shows, read from the state at every change:
// its accounts, time, category path, member, note (as a table when it holds tabs),
// attachments and the timeline of the document that posted it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "domain/common/lifetime.h"

namespace voma {

class AppState;

class TxDetailModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString txId MEMBER txId_ NOTIFY inputsChanged)
  // The account whose ledger opened the page; empty elsewhere.
  Q_PROPERTY(QString openedFrom MEMBER openedFrom_ NOTIFY inputsChanged)
  Q_PROPERTY(bool canLocate MEMBER canLocate_ NOTIFY inputsChanged)
  Q_PROPERTY(QString locale MEMBER locale_ NOTIFY inputsChanged)

  Q_PROPERTY(bool found READ found NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString type READ type NOTIFY changed)
  Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
  Q_PROPERTY(QString bookId READ bookId NOTIFY changed)
  Q_PROPERTY(QVariantList accountLines READ accountLines NOTIFY changed)
  Q_PROPERTY(QString time READ time NOTIFY changed)
  Q_PROPERTY(QString categoryPath READ categoryPath NOTIFY changed)
  Q_PROPERTY(QString categoryIcon READ categoryIcon NOTIFY changed)
  Q_PROPERTY(qint64 categoryColor READ categoryColor NOTIFY changed)
  Q_PROPERTY(QString member READ member NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)
  Q_PROPERTY(QVariantList noteGrid READ noteGrid NOTIFY changed)
  Q_PROPERTY(QVariantList files READ files NOTIFY changed)
  Q_PROPERTY(bool hasDetails READ hasDetails NOTIFY changed)
  Q_PROPERTY(QString flowTitle READ flowTitle NOTIFY changed)
  Q_PROPERTY(QVariantList events READ events NOTIFY changed)

 public:
  explicit TxDetailModel(QObject* parent = nullptr);
  ~TxDetailModel() override;
  void setState(AppState* state);

  // Writes a copy of one of the entry's files to the file chosen in a save
  // dialog that showed `folder`; tells saveFinished whether it worked.
  Q_INVOKABLE void saveFile(const QString& fileId, const QUrl& target, const QUrl& folder);

  bool found() const { return found_; }
  QString title() const { return title_; }
  QString type() const { return type_; }
  bool canEdit() const { return canEdit_; }
  QString bookId() const { return bookId_; }
  QVariantList accountLines() const { return accountLines_; }
  QString time() const { return time_; }
  QString categoryPath() const { return categoryPath_; }
  QString categoryIcon() const { return categoryIcon_; }
  qint64 categoryColor() const { return categoryColor_; }
  QString member() const { return member_; }
  QString note() const { return note_; }
  QVariantList noteGrid() const { return noteGrid_; }
  QVariantList files() const { return files_; }
  bool hasDetails() const;
  QString flowTitle() const { return flowTitle_; }
  QVariantList events() const { return events_; }

 signals:
  void inputsChanged();
  void changed();
  void saveFinished(bool ok);

 private:
  void refresh();

  Lifetime lifetime_;
  QPointer<AppState> state_;
  QMetaObject::Connection stateConnection_;
  QString txId_;
  QString openedFrom_;
  bool canLocate_ = false;
  QString locale_ = QStringLiteral("en");

  bool found_ = false;
  QString title_;
  QString type_;
  bool canEdit_ = false;
  QString bookId_;
  QVariantList accountLines_;
  QString time_;
  QString categoryPath_;
  QString categoryIcon_;
  qint64 categoryColor_ = 0;
  QString member_;
  QString note_;
  QVariantList noteGrid_;
  QVariantList files_;
  QString flowTitle_;
  QVariantList events_;
};

}  // namespace voma
