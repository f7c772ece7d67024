#pragma once
// What the "App updates" page shows of the updater, and its two actions: a check
// that downloads a newer release at once, and installing now. The page's own
// state is only whether an installation it asked for is being prepared or failed;
// everything else lives in the updater, so a page opened during a background
// download shows its progress at once.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "domain/common/lifetime.h"
#include "state/update/windows_updater.h"

namespace voma {

class UpdatePageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The updater shown; the state's own when the page is given none.
  Q_PROPERTY(voma::WindowsUpdater* updater READ updater WRITE setUpdater NOTIFY changed)
  Q_PROPERTY(bool checkOnOpen MEMBER checkOnOpen_)
  Q_PROPERTY(bool installing READ installing WRITE setInstalling NOTIFY changed)
  Q_PROPERTY(bool installFailed READ installFailed WRITE setInstallFailed NOTIFY changed)
  // "reading", "preparing", "checking", "current", "upToDate", "sameVersion" or "otherVersion".
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(QString installedShown READ installedShown NOTIFY changed)
  Q_PROPERTY(QString releaseShown READ releaseShown NOTIFY changed)
  Q_PROPERTY(int percent READ percent NOTIFY changed)
  // "install", "download", "check", or "" when nothing failed.
  Q_PROPERTY(QString failure READ failure NOTIFY changed)
  Q_PROPERTY(bool canInstallNow READ canInstallNow NOTIFY changed)
  Q_PROPERTY(bool canCheck READ canCheck NOTIFY changed)
  Q_PROPERTY(bool canPutOff READ canPutOff NOTIFY changed)

 public:
  explicit UpdatePageModel(QObject* parent = nullptr);
  ~UpdatePageModel() override;

  WindowsUpdater* updater() const { return updater_; }
  void setUpdater(WindowsUpdater* updater);
  bool installing() const { return installing_; }
  void setInstalling(bool on);
  bool installFailed() const { return installFailed_; }
  void setInstallFailed(bool on);

  QString status() const;
  QString installedShown() const;
  QString releaseShown() const;
  int percent() const;
  QString failure() const;
  bool canInstallNow() const;
  bool canCheck() const;
  bool canPutOff() const { return !installing_; }

  // The page is built: remember the release it shows, read the version, and check
  // when asked to.
  Q_INVOKABLE void open();
  Q_INVOKABLE void check();
  Q_INVOKABLE void installNow();

 signals:
  void changed();

 private:
  QCoro::Task<> openSteps();
  QCoro::Task<> checkSteps();
  QCoro::Task<> installSteps();
  void rememberRelease();

  QPointer<WindowsUpdater> updater_;
  QMetaObject::Connection following_;
  bool checkOnOpen_ = false;
  bool installing_ = false;
  bool installFailed_ = false;
  Lifetime lifetime_;
};

}  // namespace voma
