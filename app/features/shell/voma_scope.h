#pragma once
// How every screen reaches the state: the QML singleton VomaScope carries the one
// state of the process and re-reads it whenever the state notifies. It exposes only
// what the screens read so far.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

#include "domain/records/book_feedback.h"
#include "features/shell/transfer_veil.h"

namespace voma {

class AppState;
class BookNotices;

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
  ~VomaScope() override;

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
    TransferVeilInputs transferVeil;
    // The removed-book dialog: its kind ("deleted", "left"; empty: none) and the book's name.
    QString removedBookKind;
    QString removedBookName;
  };
  static void preview(const Preview& preview);
  // Calls the slot whenever the state the scopes follow is replaced (or cleared),
  // for as long as the receiver lives.
  static QMetaObject::Connection onSwitch(QObject* receiver, std::function<void()> slot);

  bool attached() const;
  bool hasBook() const;
  QString bookName() const;
  int removalSerial() const;
  QString themeMode() const;
  QString languageOverride() const;
  QString overlay() const;

  // Opens the current book; the shell calls it after its first frame.
  Q_INVOKABLE void finishOpeningBook();
  // Creates an everyday book in the interface language without the wizard, for
  // the screenshot tools.
  Q_INVOKABLE void addBook(const QString& name);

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
  // The transfer veil's progress in a language: "label", "hasProgress", "done",
  // "total", "percentText" ("", "switchLocal", "cloudCheck", "uploadBook") and
  // "key", and "working" while a book work stage names the step. It changes
  // whenever the scope's `changed` is emitted.
  Q_INVOKABLE QVariantMap transferVeilIn(const QString& localeName) const;
  Q_INVOKABLE void dismissBookUploadCompletion();
  Q_INVOKABLE void dismissBookTransferRecoveryError();
  Q_INVOKABLE void resumeBookTransfer();

  // --- book notices ---
  // The removed book whose blocking dialog is open: its kind ("deleted" or "left";
  // empty while no dialog shows) and its name.
  Q_PROPERTY(QString removedBookKind READ removedBookKind NOTIFY bookDialogChanged)
  Q_PROPERTY(QString removedBookName READ removedBookName NOTIFY bookDialogChanged)
  QString removedBookKind() const;
  QString removedBookName() const;
  // The dialog was closed; true when by "OK", which wipes the book.
  Q_INVOKABLE void answerRemovedBook(bool ok);
  // The text of a notice of that kind ("created", "deleted", "left") in the language.
  Q_INVOKABLE static QString bookNoticeText(const QString& kind, const QString& name, const QString& localeName);

 signals:
  void changed();
  void appearanceChanged();
  void bookDialogChanged();
  // A book was created, deleted or left: the frame shows a success notice.
  void bookSucceeded(const QString& kind, const QString& name);
  // The preferences could not be read at start and were set aside: told once.
  void preferencesReset();

 private:
  void follow();
  void mountBookNotices(AppState* state);
  void showRemovedBook(const RemovedBookNotice& notice, std::function<void(bool)> answer);

  std::unique_ptr<BookNotices> bookNotices_;
  std::unique_ptr<QObject> noticeFrames_;  // pending after-frame work dies with it
  std::shared_ptr<bool> noticesAlive_;     // late answers of a wipe check it
  std::optional<RemovedBookNotice> removedBook_;
  std::function<void(bool)> removedBookAnswer_;

  QMetaObject::Connection stateChanged_;
  QMetaObject::Connection stateAppearance_;
};

}  // namespace voma
