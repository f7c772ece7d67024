#pragma once
// What the square thumbnail of one attachment draws: a picked picture from its
// own file, a stored picture from a plain copy in the private folder (shared with
// every other thumbnail of that file and deleted when the last one leaves the
// screen), anything else its kind's glyph and tint.
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "domain/common/lifetime.h"

namespace voma {

class AppState;

class AttachFaceSource : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(QString bookId MEMBER bookId_)
  Q_PROPERTY(QString fileId MEMBER fileId_)
  // The glyph and tint follow the name and type whenever they are set: bindings
  // may set them after the face's own bindings first read the kind.
  Q_PROPERTY(QString name MEMBER name_ NOTIFY kindChanged)
  Q_PROPERTY(QString mime MEMBER mime_ NOTIFY kindChanged)
  Q_PROPERTY(QString path MEMBER path_)
  Q_PROPERTY(qint64 size MEMBER size_)
  Q_PROPERTY(QUrl picture READ picture NOTIFY pictureChanged)
  Q_PROPERTY(int icon READ icon NOTIFY kindChanged)
  Q_PROPERTY(QString tint READ tint NOTIFY kindChanged)

 public:
  explicit AttachFaceSource(QObject* parent = nullptr);
  ~AttachFaceSource() override;

  void classBegin() override {}
  void componentComplete() override;

  QUrl picture() const { return picture_; }
  int icon() const;
  QString tint() const;
  void setState(AppState* state) { state_ = state; }

 signals:
  void pictureChanged();
  void kindChanged();

 private:
  QPointer<AppState> state_;
  QString bookId_, fileId_, name_, mime_, path_;
  qint64 size_ = 0;
  QUrl picture_;
  std::string heldCopy_;
  Lifetime lifetime_;
};

// Gives a held copy back; the last holder deletes it.
void releaseAttachCopy(const std::string& path);
void holdAttachCopy(const std::string& path);

}  // namespace voma
