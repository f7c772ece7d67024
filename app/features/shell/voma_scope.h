#pragma once
// How every screen reaches the state: the QML singleton VomaScope carries the one
// state of the process and re-reads it whenever the state notifies. It exposes only
// what the screens read so far.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace voma {

class AppState;

class VomaScope : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool attached READ attached NOTIFY changed)
  Q_PROPERTY(bool hasBook READ hasBook NOTIFY changed)
  Q_PROPERTY(QString bookName READ bookName NOTIFY changed)
  Q_PROPERTY(int removalSerial READ removalSerial NOTIFY changed)
  // "system", "light" or "dark"; and a language code or empty to follow the system.
  Q_PROPERTY(QString themeMode READ themeMode NOTIFY appearanceChanged)
  Q_PROPERTY(QString languageOverride READ languageOverride NOTIFY appearanceChanged)
  // The overlay of the lock gate: "none", "recovery", "unlock", "removalPending", ...
  Q_PROPERTY(QString overlay READ overlay NOTIFY changed)

 public:
  explicit VomaScope(QObject* parent = nullptr);

  // The state every window's scope follows; start-up sets it once the state is loaded.
  static void attach(AppState* state);
  // Screens shown without a loaded state (screenshots) describe one here.
  struct Preview {
    bool hasBook = false;
    QString bookName;
    QString themeMode = QStringLiteral("system");
    QString languageOverride;
    bool locked = false;
    // The lock gate's other inputs, for screens of its overlays.
    bool appKeyLost = false;
    bool openingRevealed = false;
    QVariantList openingProgress;
    bool openingKeepAwake = false;
    QString completionBookName;
    bool resumeRunning = false;
    bool transferRecoveryError = false;
  };
  static void preview(const Preview& preview);

  bool attached() const;
  bool hasBook() const;
  QString bookName() const;
  int removalSerial() const;
  QString themeMode() const;
  QString languageOverride() const;
  QString overlay() const;

  // Opens the current book; the shell calls it after its first frame.
  Q_INVOKABLE void finishOpeningBook();

  // --- lock gate ---
  // The state the scopes follow, or none (screens shown without one).
  static AppState* state();
  // The opening veil: (done, total) once known, else empty; keep-awake shows the hint.
  Q_PROPERTY(QVariantList openingProgress READ openingProgress NOTIFY changed)
  Q_PROPERTY(bool openingKeepAwake READ openingKeepAwake NOTIFY changed)
  // The completion veil: the uploaded book's name and the cloud's label (empty: the default).
  Q_PROPERTY(QString completionBookName READ completionBookName NOTIFY changed)
  Q_PROPERTY(QString completionCloudLabel READ completionCloudLabel NOTIFY changed)
  QVariantList openingProgress() const;
  bool openingKeepAwake() const;
  QString completionBookName() const;
  QString completionCloudLabel() const;
  Q_INVOKABLE void dismissBookUploadCompletion();
  Q_INVOKABLE void dismissBookTransferRecoveryError();
  Q_INVOKABLE void resumeBookTransfer();

 signals:
  void changed();
  void appearanceChanged();

 private:
  void follow();

  QMetaObject::Connection stateChanged_;
  QMetaObject::Connection stateAppearance_;
};

}  // namespace voma
