#include "features/shell/voma_scope.h"

#include "features/shell/shell_rules.h"
#include "state/app_state.h"

namespace voma {
namespace {

// One state per process; scopes of every engine follow it.
class ScopeSource : public QObject {
  Q_OBJECT

 public:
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

VomaScope::VomaScope(QObject* parent) : QObject(parent) {
  connect(&source(), &ScopeSource::switched, this, &VomaScope::follow);
  follow();
}

void VomaScope::attach(AppState* state) {
  source().state = state;
  emit source().switched();
}

void VomaScope::preview(const Preview& preview) {
  source().state = nullptr;
  source().preview = preview;
  emit source().switched();
}

void VomaScope::follow() {
  disconnect(stateChanged_);
  disconnect(stateAppearance_);
  if (AppState* state = source().state) {
    stateChanged_ = connect(state, &AppState::changed, this, &VomaScope::changed);
    stateAppearance_ = connect(state, &AppState::appearanceChanged, this, &VomaScope::appearanceChanged);
  }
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
  if (const AppState* state = source().state) return state->removalSerial;
  return 0;
}

QString VomaScope::themeMode() const {
  if (const AppState* state = source().state) return themeName(state->themeMode);
  return source().preview.themeMode;
}

QString VomaScope::languageOverride() const {
  if (const AppState* state = source().state) return QString::fromStdString(state->localeOverride.value_or(""));
  return source().preview.languageOverride;
}

QString VomaScope::overlay() const {
  GateInputs in;
  // The state tells only the app lock so far; book opening, transfers and removed
  // books reach the gate once the state exposes them.
  if (const AppState* state = source().state) {
    in.appKeyLost = state->appKeyLost;
    in.locked = state->isLocked();
  } else {
    const Preview& p = source().preview;
    in.appKeyLost = p.appKeyLost;
    in.locked = p.locked;
    in.openingRevealed = p.openingRevealed;
    in.uploadCompleted = !p.completionBookName.isEmpty();
    in.resumeRunning = p.resumeRunning;
    in.transferRecoveryError = p.transferRecoveryError;
  }
  return QString::fromLatin1(gateOverlayName(gateOverlay(in)));
}

// --- lock gate ---

AppState* VomaScope::state() { return source().state; }

// Book opening and transfers are not part of the state yet: with a state these
// read as nothing running, and the veils never show.
QVariantList VomaScope::openingProgress() const {
  return source().state ? QVariantList() : source().preview.openingProgress;
}

bool VomaScope::openingKeepAwake() const { return !source().state && source().preview.openingKeepAwake; }

QString VomaScope::completionBookName() const {
  return source().state ? QString() : source().preview.completionBookName;
}

QString VomaScope::completionCloudLabel() const { return QString(); }

void VomaScope::dismissBookUploadCompletion() {}

void VomaScope::dismissBookTransferRecoveryError() {}

void VomaScope::resumeBookTransfer() {}

void VomaScope::finishOpeningBook() {
  if (AppState* state = source().state) state->finishOpeningBook();
}

}  // namespace voma

#include "voma_scope.moc"
