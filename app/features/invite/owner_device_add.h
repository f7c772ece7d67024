#pragma once
// The owner device page's work: one more device of the book's owner, with the
// owner's access, named by the user. `done` closes the page; `refused` says why
// not, and the page scans again.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>

namespace voma {

struct AppLocalizations;

// The message for the add's code word.
QString ownerDeviceRefusalText(const AppLocalizations& texts, const std::string& word);

class OwnerDeviceAdd : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName MEMBER localeName_ NOTIFY changed)
  Q_PROPERTY(QString bookId MEMBER bookId_ NOTIFY changed)
  Q_PROPERTY(bool working READ working NOTIFY changed)

 public:
  using QObject::QObject;

  bool working() const { return working_; }
  // The card and the trimmed name; refused without either.
  Q_INVOKABLE void add(const QString& cardText, const QString& name);

 signals:
  void changed();
  void done();
  void refused(const QString& text);

 private:
  QString localeName_ = QStringLiteral("en");
  QString bookId_;
  bool working_ = false;
};

}  // namespace voma
