/*
 * Serves the pages' view of the application from one process-wide source, which holds either a
 * live AppState or a preview. attach and preview change that source and send switched; each
 * VomaScope then reconnects to the state, mounts its book notices anew and tells its bindings to
 * read again. The getters ask the source at the time of the call and keep no copy, with the state
 * taking precedence over the preview. Actions such as addBook pass to the state and do nothing
 * without one. The removed book dialog is the exception to the shared source: each scope holds its
 * own notice and the answer waiting for it.
 */
#include "features/shell/voma_scope.h"

#include <QDebug>
#include <QLocale>
#include <QTimer>

#include "domain/names/category_presets.h"
#include "domain/money/currencies.h"
#include "domain/names/book_name.h"
#include "features/book/wizard_account_presets.h"
#include "features/shell/book_notices.h"
#include "features/shell/shell_rules.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/catalog/book_catalog.h"
#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"
#include "state/transfer/book_transfers.h"
#include "state/catalog/book_opening.h"

namespace voma {
namespace {

// One state per process; scopes of every engine follow it.
class ScopeSource : public QObject {
  Q_OBJECT

 public:
  // Turns null by itself when the state is destroyed, and the getters then answer from the
  // preview.
  QPointer<AppState> state;
  VomaScope::Preview preview;

 signals:
  void switched();
};

ScopeSource& source() {
  static ScopeSource* instance = new ScopeSource;  // lives as long as the process
  return *instance;
}

QString themeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    case ThemeMode::system: break;
  }
  return QStringLiteral("system");
}

}  // namespace

// The signal reports only later switches, so follow is called once by hand to pick up a state
// attached before this scope existed.
VomaScope::VomaScope(QObject* parent) : QObject(parent) {
  connect(&source(), &ScopeSource::switched, this, &VomaScope::follow);
  follow();
}

// Defined here because deleting the notices held by a unique_ptr needs their complete type.
VomaScope::~VomaScope() = default;

// A null state brings back the values of the last preview, since the preview is left untouched.
void VomaScope::attach(AppState* state) {
  source().state = state;
  emit source().switched();
}

// The slot is tied to the receiver and stops being called once the receiver is destroyed. The
// returned connection lets a caller end it sooner.
QMetaObject::Connection VomaScope::onSwitch(QObject* receiver, std::function<void()> slot) {
  return connect(&source(), &ScopeSource::switched, receiver, std::move(slot));
}

void VomaScope::preview(const Preview& preview) {
  // Cleared because the getters prefer a state: left in place, it would hide the preview.
  source().state = nullptr;
  source().preview = preview;
  emit source().switched();
}

void VomaScope::follow() {
  // The old state may live on after a switch, so its signals are cut first. On the first call both
  // connections are empty and this does nothing.
  disconnect(stateChanged_);
  disconnect(stateAppearance_);
  if (AppState* state = source().state) {
    stateChanged_ = connect(state, &AppState::changed, this, &VomaScope::changed);
    stateAppearance_ = connect(state, &AppState::appearanceChanged, this, &VomaScope::appearanceChanged);
  }
  // Mounted before the signals below, so that pages reading again already find the dialog of the
  // old state gone.
  mountBookNotices(source().state);
  // Sent without a state too, because a new preview can change the same values.
  emit changed();
  emit appearanceChanged();
}

bool VomaScope::attached() const { return source().state != nullptr; }

bool VomaScope::hasBook() const {
  if (const AppState* state = source().state) return !state->books.empty();
  return source().preview.hasBook;
}

QString VomaScope::bookName() const {
  if (const AppState* state = source().state) return QString::fromStdString(state->book().name);
  return source().preview.bookName;
}

int VomaScope::removalSerial() const {
  if (const AppState* state = source().state) return state->catalog().removalSerial();
  return 0;
}

QString VomaScope::themeMode() const {
  if (const AppState* state = source().state) return themeName(state->profile().themeMode);
  return source().preview.themeMode;
}

QString VomaScope::languageOverride() const {
  // An empty string means that no language has been chosen.
  if (const AppState* state = source().state) return QString::fromStdString(state->profile().localeOverride.value_or(""));
  return source().preview.languageOverride;
}

// Collects the conditions of the gate from the state or the preview, and leaves it to gateOverlay
// to decide which overlay shows when several hold at once.
QString VomaScope::overlay() const {
  GateInputs in;
  if (const AppState* state = source().state) {
    in.appKeyLost = state->appLock().keyLost;
    in.locked = state->isLocked();
    in.removedBookPending = state->catalog().pendingRemovedBook().has_value();
    // Both are required: a book being opened and the opening marked as revealed.
    in.openingRevealed = state->opening().openingBookId().has_value() && state->opening().openingRevealed();
    in.uploadCompleted = state->transferProgress().uploadDoneName().has_value();
    in.resumeRunning = state->transfers().resuming();
    in.transferRecoveryError = state->transfers().hasBookTransferRecoveryError();
  } else {
    const Preview& p = source().preview;
    in.appKeyLost = p.appKeyLost;
    in.locked = p.locked;
    in.openingRevealed = p.openingRevealed;
    // The preview has no separate flag for this: a completion name that is not empty stands for a
    // finished upload.
    in.uploadCompleted = !p.completionBookName.isEmpty();
    in.resumeRunning = p.resumeRunning;
    in.transferRecoveryError = p.transferRecoveryError;
  }
  return QString::fromLatin1(gateOverlayName(gateOverlay(in)));
}

// --- lock gate ---

AppState* VomaScope::state() { return source().state; }

// Either an empty list, meaning no progress is known, or exactly two entries, done and then total.
QVariantList VomaScope::openingProgress() const {
  const AppState* state = source().state;
  if (!state) return source().preview.openingProgress;
  const auto progress = state->opening().openingProgress();
  if (!progress) return {};
  return {QVariant::fromValue(progress->done), QVariant::fromValue(progress->total)};
}

// False whenever a state is attached: only a preview can turn this on.
bool VomaScope::openingKeepAwake() const { return !source().state && source().preview.openingKeepAwake; }

QString VomaScope::completionBookName() const {
  if (const AppState* state = source().state) {
    return QString::fromStdString(state->transferProgress().uploadDoneName().value_or(""));
  }
  return source().preview.completionBookName;
}

QString VomaScope::completionCloudLabel() const {
  if (const AppState* state = source().state) {
    return QString::fromStdString(state->transferProgress().uploadDoneCloud().value_or(""));
  }
  return {};
}

namespace {

// Copies the counters into a plain value, so that transferVeilView can work without a state and
// previews and tests can supply the same structure.
TransferVeilInputs veilInputs(const AppState& state) {
  const TransferProgress& p = state.transferProgress();
  TransferVeilInputs in;
  in.transferRunning = state.transfers().runningBookId().has_value();
  in.leaving = state.transfers().leaving();
  in.workStage = p.bookWorkStage();
  in.workProgress = p.bookWorkProgress();
  in.uploading = p.uploadBookId().has_value();
  in.uploadStage = p.uploadStage();
  in.recordsDone = p.uploadRecordsDone();
  in.recordsTotal = p.uploadRecordsTotal();
  in.cloudCheck = p.uploadPullProgress();
  in.prepare = p.uploadPrepareProgress();
  in.verify = p.uploadVerifyProgress();
  in.filesDone = p.uploadFilesDone();
  in.fileTotal = p.uploadFileTotal();
  // Copied field by field into the pair type that the veil uses. With no opening progress the
  // field stays empty.
  if (const auto opening = state.opening().openingProgress()) in.opening = ProgressPair{opening->done, opening->total};
  return in;
}

QString percentTextName(VeilPercentText text) {
  switch (text) {
    case VeilPercentText::switchLocal: return QStringLiteral("switchLocal");
    case VeilPercentText::cloudCheck: return QStringLiteral("cloudCheck");
    case VeilPercentText::uploadBook: return QStringLiteral("uploadBook");
    case VeilPercentText::none: break;
  }
  return {};
}

}  // namespace

// An unsupported locale name falls back to English before the lookup.
QVariantMap VomaScope::transferVeilIn(const QString& localeName) const {
  const AppState* state = source().state;
  const TransferVeilInputs in = state ? veilInputs(*state) : source().preview.transferVeil;
  const AppLocalizations& texts =
      lookupAppLocalizations(isSupportedLocale(localeName) ? localeName : QStringLiteral("en"));
  const TransferVeilView view = transferVeilView(in, texts);
  // With no progress, done and total are both 0, so readers need hasProgress to tell that from a
  // real pair of zeros.
  return {{QStringLiteral("label"), view.label},
          {QStringLiteral("hasProgress"), view.progress.has_value()},
          {QStringLiteral("done"), QVariant::fromValue(view.progress ? view.progress->done : 0)},
          {QStringLiteral("total"), QVariant::fromValue(view.progress ? view.progress->total : 0)},
          {QStringLiteral("percentText"), percentTextName(view.percentText)},
          {QStringLiteral("key"), view.key},
          {QStringLiteral("working"), in.workStage.has_value()}};
}

void VomaScope::dismissBookUploadCompletion() {
  if (AppState* state = source().state) state->transferProgress().dismissUploadDone();
}

void VomaScope::dismissBookTransferRecoveryError() {
  if (AppState* state = source().state) state->transfers().dismissBookTransferRecoveryError();
}

void VomaScope::resumeBookTransfer() {
  AppState* state = source().state;
  if (!state) return;
  // The coroutine holds a guarded pointer and not the raw one, because the state may be destroyed
  // before its body runs.
  QPointer<AppState> guard(state);
  // Copied at the time of the request, so switching to another book afterwards does not change
  // which transfer is resumed.
  const std::string bookId = state->currentBookId;
  Pending::start([guard, bookId]() -> QCoro::Task<> {
    if (!guard) co_return;
    try {
      co_await guard->transfers().resumeBookTransfer(bookId);
    } catch (const std::exception& e) {
      // The failure ends here as a log line and does not leave the coroutine.
      qWarning().noquote() << "voma transfer: resuming failed:" << e.what();
    }
  });
}

void VomaScope::finishOpeningBook() {
  if (AppState* state = source().state) state->opening().finishOpeningBook();
}

void VomaScope::addBook(const QString& name) {
  AppState* state = source().state;
  if (!state) return;
  // Everything the book starts with, its base currency included, follows the
  // language the pages speak: the chosen one, else the first of the system's
  // that the interface speaks, else English (never the preset list's own
  // default, nor the system's region).
  const QString language =
      resolveLanguage(QString::fromStdString(state->profile().localeOverride.value_or("")), QLocale().uiLanguages());
  const AppLocalizations& texts = lookupAppLocalizations(language);
  // Taken from the texts that were found and not from the language asked for, so that currency and
  // categories match the words used.
  const std::string code = texts.localeName.toStdString();
  NewBookOptions options;
  // A name wider than a book's is cut to the width rather than refused.
  options.name = clampBookName(name.trimmed().toStdString());
  // Has to be set before the accounts, whose presets are built with this currency.
  options.baseCurrency = currencyForLanguage(code);
  options.categories = attachLevel1(catalogCategories("", code));
  options.accounts = wizardAccountPresets(BookScene::daily, texts, options.baseCurrency);
  QPointer<AppState> guard(state);
  // The options move into the task, which no longer depends on this call's locals or on the scope
  // itself.
  Pending::start([guard, options = std::move(options)]() -> QCoro::Task<> {
    if (!guard) co_return;
    try {
      co_await guard->catalog().addBook(options);
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma book: the book was not created:" << e.what();
    }
  });
}

// --- book notices ---

namespace {

QString kindName(BookFeedbackKind kind) {
  // The enum value is the index, so the name table has to keep the order of the enum.
  return QString::fromLatin1(kBookFeedbackKindNames[static_cast<std::size_t>(kind)]);
}

// The reverse of kindName, found by searching the same table. An unknown or empty name is treated
// as left.
BookFeedbackKind kindFromName(const QString& name) {
  for (std::size_t i = 0; i < kBookFeedbackKindNames.size(); ++i) {
    if (name == QLatin1String(kBookFeedbackKindNames[i])) return static_cast<BookFeedbackKind>(i);
  }
  return BookFeedbackKind::left;
}

}  // namespace

// One set of book notices per scope, following its state; a scope without a state
// (screenshots) shows only what its preview describes.
void VomaScope::mountBookNotices(AppState* state) {
  // The notices are unmounted and destroyed first, while the frame object that their hooks point
  // to still exists. Destroying that object then cancels queued timers and the link to the old
  // state, and dropping noticesAlive_ makes late answers expire.
  if (bookNotices_) bookNotices_->unmount();
  bookNotices_.reset();
  noticeFrames_.reset();
  noticesAlive_.reset();
  removedBookAnswer_ = nullptr;
  removedBook_.reset();
  // Sent before the early return, so a page closes the old dialog even when no state follows.
  emit bookDialogChanged();
  if (!state) return;

  // Serves as the context of the timers and of the changed connection below, so that resetting
  // this one object ends them all.
  noticeFrames_ = std::make_unique<QObject>();
  noticesAlive_ = std::make_shared<bool>(true);
  BookNoticeHooks hooks;
  // The hooks are filled from the state first, because the acknowledge hook wrapped next is the
  // one set here.
  readNoticesFromState(hooks, *state);
  // The wipe may finish after these notices are gone: its answer is dropped then.
  hooks.acknowledge = [inner = hooks.acknowledge, alive = std::weak_ptr<bool>(noticesAlive_)](
                          const std::string& bookId, std::function<void(bool)> done) {
    inner(bookId, [alive, done = std::move(done)](bool ok) {
      // The weak pointer does not keep the flag alive, so it expires at the next mount and the
      // stale answer is not passed on.
      if (alive.lock()) done(ok);
    });
  };
  hooks.afterFrame = [frames = noticeFrames_.get()](std::function<void()> work) {
    // A zero delay runs the work on a later pass of the event loop. With frames as context, work
    // still queued at an unmount is dropped.
    QTimer::singleShot(0, frames, std::move(work));
  };
  hooks.showDialog = [this](const RemovedBookNotice& notice, std::function<void(bool)> answer) {
    showRemovedBook(notice, std::move(answer));
  };
  hooks.showSuccess = [this](const BookFeedback& feedback) {
    emit bookSucceeded(kindName(feedback.kind), QString::fromStdString(feedback.bookName));
  };
  hooks.rebuild = [this] {
    // A call made while the constructor below is still running finds bookNotices_ empty and does
    // nothing.
    if (bookNotices_) bookNotices_->schedule();
  };
  bookNotices_ = std::make_unique<BookNotices>(std::move(hooks));
  // The context is the frame object and not this scope, otherwise connections to earlier states
  // would pile up with each switch.
  connect(state, &AppState::changed, noticeFrames_.get(), [this] {
    if (bookNotices_) bookNotices_->schedule();
  });
  // Shows what is already waiting in the state without needing a change to occur first.
  bookNotices_->schedule();
  // Put off to the event loop because the scope's constructor also reaches this point, when nobody
  // can be connected to preferencesReset yet. The state is guarded since it may go in the
  // meantime.
  QTimer::singleShot(0, noticeFrames_.get(), [this, source = QPointer<AppState>(state)] {
    if (source && source->takePreferencesDamagedNotice()) emit preferencesReset();
  });
}

// Keeps the answer until answerRemovedBook is called. The dialog itself is drawn by the pages,
// which read the kind and name after the signal.
void VomaScope::showRemovedBook(const RemovedBookNotice& notice, std::function<void(bool)> answer) {
  removedBook_ = notice;
  removedBookAnswer_ = std::move(answer);
  emit bookDialogChanged();
}

// With a state attached, an empty kind means that no dialog is up, and the preview's own kind is
// not consulted.
QString VomaScope::removedBookKind() const {
  if (source().state) return removedBook_ ? kindName(removedBook_->kind) : QString();
  return source().preview.removedBookKind;
}

QString VomaScope::removedBookName() const {
  if (source().state) return removedBook_ ? QString::fromStdString(removedBook_->name) : QString();
  return source().preview.removedBookName;
}

void VomaScope::answerRemovedBook(bool ok) {
  // The answer is taken out and the notice cleared before it is called. It may lead straight to
  // showRemovedBook for another notice, which clearing afterwards would wipe out. A second call
  // finds no answer and only repeats the signal.
  std::function<void(bool)> answer = std::exchange(removedBookAnswer_, nullptr);
  removedBook_.reset();
  emit bookDialogChanged();
  if (answer) answer(ok);
}

QString VomaScope::bookNoticeText(const QString& kind, const QString& name, const QString& localeName) {
  // The qualified name selects the free function. Without it the call would look up this member
  // again.
  return voma::bookNoticeText(kindFromName(kind), name, localeName);
}

}  // namespace voma

#include "voma_scope.moc"
#include "domain/records/book_feedback.h"
