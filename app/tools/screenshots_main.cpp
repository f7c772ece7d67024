// Renders every screen in each language and theme to PNG files, so that screens can
// be checked by looking at them: voma_shots OUTPUT_FOLDER [NAME_PREFIX]
#include <QDeadlineTimer>
#include <QDir>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>

#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "features/shell/voma_scope.h"
#include "features/viewer/document_viewer.h"
#include "startup.h"
#include "tools/accounts_shots.h"
#include "tools/attach_shots.h"
#include "tools/activity_shots.h"
#include "tools/export_shots.h"
#include "tools/docs_shots.h"
#include "tools/book_shots.h"
#include "tools/cloud_shots.h"
#include "tools/viewer_shots.h"
#include "tools/wizard_shots.h"
#include "tools/compose_shots.h"
#include "tools/frame_shots.h"
#include "tools/incoming_shots.h"
#include "tools/me_shots.h"
#include "tools/ai_shots.h"
#include "tools/join_shots.h"
#include "state/app_state.h"
#include "state/profile/app_profile.h"
#include "theme/voma_fonts.h"
#include "tools/sample_book.h"
#include "tools/shot_steps.h"
#include "tests/event_pump.h"

namespace {

// A recipe for six pictures: three languages in two themes. The list fills it by position, so a
// web screen has to spell out its size even where that is the default.
struct Screen {
  // The prefix filter and the file name both use it: "home-wide" gives home-wide-en-light.png. Two
  // screens of one name would overwrite each other's pictures.
  QString name;
  // Runs once for each picture, on a new view but often over a sample state that earlier pictures
  // have used, so a recipe has to work on a state it has already changed.
  std::function<void(QQuickView&)> show;
  // The view has this size before `show` runs, so a recipe can choose between the wide and the
  // narrow path by the view's width.
  QSize size{1280, 720};
  // Drawn by the web engine pass only (--web, on a display).
  bool web = false;
};

using Describe = std::function<void(voma::VomaScope::Preview&)>;

// The frame over a described state: with a book or on first run, and whatever
// else the screen needs of the lock gate.
std::function<void(QQuickView&)> frameWith(bool hasBook, Describe describe = {}) {
  // Both arguments are captured by value, since the screen list keeps this function long after the
  // call that made it.
  return [hasBook, describe](QQuickView& view) {
    voma::VomaScope::Preview preview;
    preview.hasBook = hasBook;
    preview.bookName = QStringLiteral("Family budget");
    // Runs after the defaults, so it can override the book and its name. An empty function is
    // skipped, because calling one would throw.
    if (describe) describe(preview);
    // The preview is published before the frame is built, so that the frame comes up over the
    // described state.
    voma::VomaScope::preview(preview);
    voma::showAppFrame(view);
  };
}

// The main window asking for a book's new name.
void shellWithNamePrompt(QQuickView& view) {
  // The frame has to be loaded first, as the shell is looked up among the children of its root
  // object.
  frameWith(true)(view);
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  // Evaluated in the shell's QML context and with the shell as scope object, so that a name such
  // as `pageHost` resolves as it does inside the shell.
  QQmlExpression ask(qmlContext(shell), shell,
                     QStringLiteral("Prompts.promptName(pageHost, AppLocalizations.pick('Shortcut name', "
                                    "'Имя ярлыка', '快捷名称'), "
                                    "{ initial: 'Lunch', hint: 'Shortcut name' })"));
  ask.evaluate();
  // A script error is printed but does not fail the picture, which then shows the window as the
  // script left it.
  if (ask.hasError()) qWarning().noquote() << "voma shots:" << ask.error().toString();
}

// The main window with the "Me" page opened from the shell.
void shellWithPanel(QQuickView& view) {
  frameWith(true)(view);
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  // Calls the shell's own method by name; with no shell the picture shows the frame with no page
  // opened.
  if (shell) QMetaObject::invokeMethod(shell, "openMe");
}

// A state with the sample book in the shots' language, made once per language.
voma::AppState* sampleState() {
  // Declared before the map so that it is destroyed after it: function statics go in reverse order
  // of construction, and the states keep their stores in this folder.
  static QTemporaryDir folder;
  static std::map<QString, std::unique_ptr<voma::AppState>> states;
  // render sets the default locale before it runs a recipe, and this reads it back. A name such as
  // "zh_CN" is cut to "zh", which serves as map key, subfolder and sample language.
  const QString language = QLocale().name().left(2);
  // A new language gets an empty pointer here, and the reference lets the code below fill that
  // slot. If loading throws, the slot stays empty and the next call tries again.
  auto& state = states[language];
  // A state is kept after its first use, so whatever one screen changes in it is still there for
  // later screens of that language, and for the dark picture after the light one. The order of the
  // screen list therefore matters.
  if (!state) {
    state = voma::loadSampleState(folder.filePath(language), language);
    // The language is stored in the state's own profile, while the default locale moves on as the
    // languages take turns.
    QCoro::waitFor(state->profile().setLocaleOverride(language.toStdString()));
  }
  // The map keeps ownership and the pointer stays valid until the program ends; a caller must not
  // delete it.
  return state.get();
}

// The main window over the sample book, its texts in the shots' language.
void sampleApp(QQuickView& view) {
  // The counterpart of publishing a preview in frameWith: a real state is attached, again before
  // the frame is built over it.
  voma::VomaScope::attach(sampleState());
  voma::showAppFrame(view);
}

// The sample book's window with a page opened from the shell.
std::function<void(QQuickView&)> sampleWith(QString script) {
  // The script runs with the shell as scope object, so a bare `openMe()` calls the shell's method
  // and `selected = 2` sets its property. The script is captured by value because the screen list
  // outlives the caller's string.
  return [script](QQuickView& view) {
    sampleApp(view);
    QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
    QQmlExpression open(qmlContext(shell), shell, script);
    open.evaluate();
    if (open.hasError()) qWarning().noquote() << "voma shots:" << open.error().toString();
  };
}

// Gives a script for sampleWith. "home/SyncFailPage.qml" becomes a call that creates the component
// from 'qrc:/Voma/features/home/SyncFailPage.qml' and opens it with { canGoBack: true }.
// `navigator` is left as a bare name for the shell's scope to resolve.
QString pageScript(const QString& file, const QString& properties = QStringLiteral("{ canGoBack: true }")) {
  // The two-argument form of `arg` fills both places in one pass, so a percent sign inside
  // `properties` is not taken for another place. The file name lands between single quotes and
  // must not contain one.
  return QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/%1'), %2)")
      .arg(file, properties);
}

// Searches the tree of QObject children, at any depth, and gives null when nothing has the name.
// Items that are only visual children, such as the rows of a list, are not found this way;
// foldFirstMonth walks childItems for those.
QObject* findNamed(QQuickView& view, const QString& name) {
  return view.rootObject()->findChild<QObject*>(name);
}

// The frame over the sample book with the ledger shown; then a step of the screen.
std::function<void(QQuickView&)> ledgerWith(std::function<void(QQuickView&, voma::AppState&)> step = {}) {
  // Attaches the state, builds the frame, switches to the ledger, gives its page time to appear
  // and only then runs the step. A step that ran earlier would find none of the page's objects.
  return [step](QQuickView& view) {
    voma::AppState* state = sampleState();
    voma::VomaScope::attach(state);
    voma::showAppFrame(view);
    QObject* shell = findNamed(view, QStringLiteral("shell"));
    // With no shell there is no ledger to switch to, so the step is left out and the picture shows
    // the bare frame.
    if (!shell) return;
    // The two layouts number their pages differently: the ledger is 1 for `selected` but 0 for
    // `navMobile`, just as the reports screens use 2 and 1. A view 1280 wide takes the first path,
    // one 420 wide the second.
    if (view.width() >= 840) {
      shell->setProperty("selected", 1);
    } else {
      QMetaObject::invokeMethod(shell, "navMobile", Q_ARG(QVariant, 0));
    }
    // Events have to be pumped for 300 ms here, because the steps look up objects of the ledger
    // page by name and do nothing, without a message, when these do not exist yet.
    const QDeadlineTimer built(300);
    while (!built.hasExpired()) voma::pumpEvents();
    // The step gets the same state the frame shows, so an entry id it looks up there is one the
    // page knows. With no step, as in "ledger-narrow", the plain ledger is drawn.
    if (step) step(view, *state);
  };
}

// The entry with a table in its note: it shows the most of the detail page.
QString tabbedEntry(const voma::AppState& state) {
  // The sample notes repeat every ten entries and one of the ten has tabs, "Cinema" with its
  // tickets, so 300 entries hold thirty such notes. The first in the state's own order is taken,
  // which makes pickEntry and openEntryPage agree on the entry.
  for (const voma::Tx& tx : state.transactions) {
    if (tx.note.find('\t') != std::string::npos) return QString::fromStdString(tx.id);
  }
  // An empty id tells the page that no note has a tab; the callers pass it on without a check.
  return {};
}

// Selects the entry inside the ledger page through its `pick` method, for the wide layout. If the
// page is not found, the picture shows the ledger with nothing picked.
void pickEntry(QQuickView& view, voma::AppState& state) {
  QObject* page = findNamed(view, QStringLiteral("ledgerPage"));
  if (page) QMetaObject::invokeMethod(page, "pick", Q_ARG(QVariant, tabbedEntry(state)));
}

// The state goes unused, but the parameter has to be there to match the step type that ledgerWith
// takes.
void openGrainSheet(QQuickView& view, voma::AppState&) {
  QObject* sheet = findNamed(view, QStringLiteral("grainSheet"));
  if (sheet) QMetaObject::invokeMethod(sheet, "open");
}

// The question asked before an entry is deleted.
void askDelete(QQuickView& view, voma::AppState&) {
  // Opens the dialog directly, without picking an entry first. Nothing here answers the question,
  // so no entry is deleted from the shared sample book.
  QObject* dialog = findNamed(view, QStringLiteral("deleteDialog"));
  if (dialog) QMetaObject::invokeMethod(dialog, "open");
}

// Takes the same entry as pickEntry but calls `openTx`, and is used at the narrow size.
void openEntryPage(QQuickView& view, voma::AppState& state) {
  QObject* page = findNamed(view, QStringLiteral("ledgerPage"));
  if (page) QMetaObject::invokeMethod(page, "openTx", Q_ARG(QVariant, tabbedEntry(state)));
}

// The first month of the ledger closed by a tap on its head, and opened again
// when `reopen`; its rows fade back in under it.
std::function<void(QQuickView&, voma::AppState&)> foldFirstMonth(bool reopen) {
  // Returns a step for ledgerWith. Each tap looks up the topmost head afresh, since the list may
  // have moved or replaced its rows after the tap before.
  return [reopen](QQuickView& view, voma::AppState&) {
    // The topmost head the list shows; a list's rows are items, not object children.
    const auto firstHead = [&view]() {
      // Stays null when the list is missing or shows no head; the tap is then left out.
      QQuickItem* first = nullptr;
      // A std::function rather than a plain lambda, because the visitor has to call itself by name
      // for the children. It captures itself by reference, which holds as long as this search
      // runs.
      const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        // Leaves out the whole branch under a hidden item, so a head that is not on show cannot be
        // chosen.
        if (!item->isVisible()) return;
        // Heads may have different parents, so their own y values cannot be compared; mapping to
        // the scene puts them on one scale. With heads at scene heights 400 and 60, the one at 60
        // wins even when it is visited second. At equal heights the first visited stays.
        if (item->objectName().startsWith(QLatin1String("head-")) &&
            (!first || item->mapToScene(QPointF()).y() < first->mapToScene(QPointF()).y()))
          first = item;
        // Children come in no promised order from top to bottom, so the walk goes through the
        // whole tree and does not stop at the first head.
        for (QQuickItem* child : item->childItems()) visit(child);
      };
      if (QQuickItem* list = voma::shots::shownItemNamed(view, "ledgerList")) visit(list);
      return first;
    };
    // One tap closes the month, and a second one on the same head opens it again.
    for (int taps = reopen ? 2 : 1; taps > 0; --taps) {
      // `toggled` is invoked on the head by name, so no mouse event is sent and the pointer stays
      // where it is.
      if (QQuickItem* head = firstHead()) QMetaObject::invokeMethod(head, "toggled");
      // Comes after each tap, the last one too: the second tap needs a list at rest to find its
      // head, and the picture needs the rows in place.
      voma::shots::settleShot(900);
    }
  };
}

// The rail's add button under the pointer, which shows its tooltip.
void railTooltip(QQuickView& view) {
  // The window has to exist and settle before the button is looked up, since the pointer goes to
  // the place where the button then is.
  sampleApp(view);
  voma::shots::settleShot(300);
  // The pointer is left on the button so that the tooltip is still there for the grab; render
  // moves it away afterwards.
  voma::shots::restPointerOn(view, voma::shots::shownItemNamed(view, "composeButton"));
}

// The "Me" page over the sample book; then one of its sheets or dialogs.
std::function<void(QQuickView&)> meWith(const char* method) {
  // Only the pointer is captured, so the method name must live as long as the screen list. The
  // string literals passed in the list do.
  return [method](QQuickView& view) {
    sampleWith(QStringLiteral("openMe()"))(view);
    // The page opens through the shell, so events run for half a second before it is looked up by
    // name.
    const QDeadlineTimer built(500);
    while (!built.hasExpired()) voma::pumpEvents();
    // The method is called without arguments and by name, so a renamed QML method leaves the plain
    // "Me" page in the picture and does not fail it.
    if (QObject* page = findNamed(view, QStringLiteral("mePage"))) QMetaObject::invokeMethod(page, method);
  };
}

// Holds the recipes in drawing order; building the list draws nothing. Screens over sampleState
// share one state per language, so those that change it for good, such as turning on the app lock,
// stand behind the screens that need it untouched. A run with a name prefix skips the earlier
// recipes, and with them the changes they would have made. A new screen belongs before the first
// one whose changes would spoil it.
const QList<Screen>& screens() {
  static const QList<Screen> list{
      {"first-run-wide", frameWith(false)},
      {"first-run-narrow", frameWith(false), {420, 860}},
      {"shell-wide", frameWith(true)},
      {"shell-narrow", frameWith(true), {420, 860}},
      {"panel-wide", shellWithPanel},
      {"name-prompt", shellWithNamePrompt},
      {"name-prompt-narrow", shellWithNamePrompt, {420, 860}},
      {"unlock", frameWith(true, [](auto& p) { p.locked = true; })},
      {"unlock-narrow", frameWith(true, [](auto& p) { p.locked = true; }), {420, 860}},
      {"recovery", frameWith(true, [](auto& p) { p.appKeyLost = true; })},
      {"opening-veil", frameWith(true, [](auto& p) {
         p.openingRevealed = true;
         // One step short of the end, so the picture shows the progress almost full but not
         // finished.
         p.openingProgress = {199, 200};
         p.openingKeepAwake = true;
       })},
      {"completion-veil", frameWith(true, [](auto& p) { p.completionBookName = QStringLiteral("Family budget"); })},
      {"transfer-error-veil", frameWith(true, [](auto& p) { p.transferRecoveryError = true; })},
      {"removed-book-dialog", frameWith(true, [](auto& p) {
         // The preview takes the kind of removal as a string and the book's name apart from it;
         // here the book was deleted.
         p.removedBookKind = QStringLiteral("deleted");
         p.removedBookName = QStringLiteral("Trip to Rome");
       })},
      {"transfer-resume-veil", frameWith(true, [](auto& p) { p.resumeRunning = true; }), {420, 860}},
      // Transfer progress: an upload storing its attachments, and a leave rewriting rows.
      {"transfer-upload-veil", frameWith(true, [](auto& p) {
         // "transfer-resume-veil" sets this flag alone. Here the running transfer is described as
         // well, which gives the veil a stage and counts to show.
         p.resumeRunning = true;
         p.transferVeil.transferRunning = true;
         p.transferVeil.uploading = true;
         p.transferVeil.uploadStage = voma::BookUploadStage::attachments;
         // Six of ten files are done, a fixed point midway, so the picture is the same in each
         // run.
         p.transferVeil.filesDone = 6;
         p.transferVeil.fileTotal = 10;
       })},
      {"transfer-leave-veil", frameWith(true, [](auto& p) {
         p.resumeRunning = true;
         p.transferVeil.transferRunning = true;
         // A leave sets this flag in place of `uploading`, and reports through `workStage` and
         // `workProgress` in place of the upload stage and the file counts.
         p.transferVeil.leaving = true;
         p.transferVeil.workStage = voma::BookWorkStage::saving;
         // The pair is done and total: 420 of 1000 is 42 percent.
         p.transferVeil.workProgress = voma::ProgressPair{420, 1000};
       }), {420, 860}},
      {"startup-error",
       [](QQuickView& view) {
         // Needs neither a preview nor a state, as it does not go through the app frame. The
         // message and the stack text are fixed, so no real failure has to be caused.
         voma::showStartupError(view, "the vault cannot be opened: disk I/O error", "(no stack)");
       }},
      {"home-wide", sampleApp},
      {"home-narrow", sampleApp, {420, 1400}},
      {"tooltip-rail", railTooltip},
      {"home-settings", sampleWith(pageScript("home/HomeCardsSettingsPage.qml")), {1280, 1400}},
      {"sync-status", sampleWith(pageScript("home/SyncFailPage.qml"))},
      {"me-wide", sampleWith(QStringLiteral("openMe()"))},
      {"me-avatars", meWith("pickAvatar"), {420, 860}},
      {"me-language", meWith("pickLanguage")},
      {"me-security-off", voma::shots::meScreen(sampleState, voma::shots::MeScreen::securityOff), {420, 860}},
      {"me-lock-enable", voma::shots::meScreen(sampleState, voma::shots::MeScreen::enableReady), {420, 860}},
      {"me-lock-enable-failed", voma::shots::meScreen(sampleState, voma::shots::MeScreen::enableFailed)},
      {"me-lock-code-masked", voma::shots::meScreen(sampleState, voma::shots::MeScreen::codeMasked), {420, 860}},
      {"me-lock-code-revealed", voma::shots::meScreen(sampleState, voma::shots::MeScreen::codeRevealed)},
      {"me-about", voma::shots::meScreen(sampleState, voma::shots::MeScreen::about)},
      {"me-about-narrow", voma::shots::meScreen(sampleState, voma::shots::MeScreen::about), {420, 860}},
      {"me-licences", voma::shots::meScreen(sampleState, voma::shots::MeScreen::licences)},
      {"me-legal", voma::shots::meScreen(sampleState, voma::shots::MeScreen::legal), {420, 860}},
      {"me-update-checking", voma::shots::meScreen(sampleState, voma::shots::MeScreen::updateChecking), {420, 860}},
      {"me-update-current", voma::shots::meScreen(sampleState, voma::shots::MeScreen::updateUpToDate), {420, 860}},
      {"me-update-check-failed", voma::shots::meScreen(sampleState, voma::shots::MeScreen::updateCheckFailed), {420, 860}},
      {"me-update-available", voma::shots::meScreen(sampleState, voma::shots::MeScreen::updateAvailable)},
      {"me-update-same-version", voma::shots::meScreen(sampleState, voma::shots::MeScreen::updateSameVersion), {420, 860}},
      {"me-update-downloading", voma::shots::meScreen(sampleState, voma::shots::MeScreen::updateDownloading), {420, 860}},
      {"me-update-downloaded", voma::shots::meScreen(sampleState, voma::shots::MeScreen::updateDownloaded), {420, 860}},
      {"me-update-download-failed", voma::shots::meScreen(sampleState, voma::shots::MeScreen::updateDownloadFailed), {420, 860}},
      {"me-update-install-failed", voma::shots::meScreen(sampleState, voma::shots::MeScreen::updateInstallFailed), {420, 860}},
      {"me-update-preparing", voma::shots::meScreen(sampleState, voma::shots::MeScreen::updatePreparing), {420, 860}},
      {"me-payees-empty", voma::shots::meScreen(sampleState, voma::shots::MeScreen::payeesEmpty)},
      {"me-payees", voma::shots::meScreen(sampleState, voma::shots::MeScreen::payees), {420, 860}},
      // These set up the sample state's AI services.
      {"ai-settings", voma::shots::aiScreen(sampleState, voma::shots::AiScreen::settings)},
      {"ai-settings-narrow", voma::shots::aiScreen(sampleState, voma::shots::AiScreen::settings), {420, 860}},
      {"ai-provider", voma::shots::aiScreen(sampleState, voma::shots::AiScreen::provider), {420, 860}},
      {"ai-session-no-model", voma::shots::aiScreen(sampleState, voma::shots::AiScreen::sessionNoModel)},
      {"ai-session-drafts", voma::shots::aiScreen(sampleState, voma::shots::AiScreen::sessionDrafts)},
      {"ai-session-drafts-narrow", voma::shots::aiScreen(sampleState, voma::shots::AiScreen::sessionDrafts),
       {420, 860}},
      {"ai-attach-menu", voma::shots::aiScreen(sampleState, voma::shots::AiScreen::attachMenu)},
      {"ai-attach-menu-narrow", voma::shots::aiScreen(sampleState, voma::shots::AiScreen::attachMenu), {420, 860}},
      {"ai-pin-account", voma::shots::aiScreen(sampleState, voma::shots::AiScreen::pinAccount)},
      {"ai-pin-account-narrow", voma::shots::aiScreen(sampleState, voma::shots::AiScreen::pinAccount), {420, 860}},
      {"me-payee-edit", voma::shots::meScreen(sampleState, voma::shots::MeScreen::payeeEdit)},
      {"reports-wide", sampleWith(QStringLiteral("selected = 2")), {1280, 1000}},
      {"reports-narrow", sampleWith(QStringLiteral("navMobile(1)")), {420, 1000}},
      {"me-narrow", sampleWith(QStringLiteral("navMobile(3)")), {420, 860}},
      {"ui-kit", [](QQuickView& view) { view.setSource(QUrl(QStringLiteral("qrc:/Voma/widgets/UiKitGallery.qml"))); }},
      {"frame-drawer-wide", voma::shots::drawerScreen(sampleState)},
      {"frame-drawer-narrow", voma::shots::drawerScreen(sampleState), {420, 860}},
      {"frame-cover-crop", voma::shots::coverCropScreen, {420, 860}},
      // Incoming files waiting for the book: the badge, the dialog with three chosen, the book choice,
      // the lasting notice and the question for a batch with nothing to attach.
      {"incoming-badge", voma::shots::pendingBadgeScreen(sampleState), {420, 860}},
      {"incoming-pending", voma::shots::pendingDialogScreen(sampleState)},
      {"incoming-pending-narrow", voma::shots::pendingDialogScreen(sampleState), {420, 860}},
      {"incoming-choose-ledger", voma::shots::chooseLedgerScreen(sampleState)},
      {"incoming-kept-notice", voma::shots::keptNoticeScreen(sampleState), {420, 860}},
      {"incoming-empty-batch", voma::shots::emptyBatchScreen(sampleState)},
      {"frame-kit", voma::shots::frameKitScreen, {1460, 560}},
      // The kit's list-row controls: switch and checkbox rows, trailing icon buttons.
      {"frame-kit-rows",
       [](QQuickView& view) { view.setSource(QUrl(QStringLiteral("qrc:/Voma/widgets/FrameKitRowsGallery.qml"))); },
       {1400, 460}},
      // The create-book wizard on first run, and from the shell over the sample book.
      {"wizard-0-scene", voma::shots::wizardScreen(frameWith(false), 0, false)},
      {"wizard-1-name", voma::shots::wizardScreen(frameWith(false), 1, false)},
      {"wizard-2-categories", voma::shots::wizardScreen(frameWith(false), 2, false), {1280, 900}},
      {"wizard-3-accounts", voma::shots::wizardScreen(frameWith(false), 3, false)},
      {"wizard-4-place", voma::shots::wizardScreen(frameWith(false), 4, false)},
      {"wizard-0-scene-narrow", voma::shots::wizardScreen(frameWith(false), 0, false), {420, 860}},
      {"wizard-2-categories-narrow", voma::shots::wizardScreen(frameWith(false), 2, false), {420, 860}},
      {"wizard-1-name-panel", voma::shots::wizardScreen(sampleApp, 1, true)},
      {"wizard-3-account-edit", voma::shots::wizardAccountEditScreen(sampleApp)},
      {"wizard-4-place-panel", voma::shots::wizardScreen(sampleApp, 4, true)},
      {"currency-picker", voma::shots::pickerScreen(sampleApp, "pick")},
      {"currency-picker-search", voma::shots::pickerScreen(sampleApp, "pick", "usd")},
      {"currency-picker-narrow", voma::shots::pickerScreen(sampleApp, "pick"), {420, 860}},
      {"currency-rates", voma::shots::pickerScreen(sampleApp, "rates")},
      {"currency-rate-dialog", voma::shots::pickerScreen(sampleApp, "rate-dialog")},
      // Last: these follow a state of their own rather than a described one.
      {"ledger-wide", ledgerWith(pickEntry)},
      {"ledger-narrow", ledgerWith(), {420, 860}},
      {"ledger-grain-sheet", ledgerWith(openGrainSheet), {420, 860}},
      {"ledger-delete-question", ledgerWith(askDelete)},
      {"ledger-delete-question-narrow", ledgerWith(askDelete), {420, 860}},
      {"tx-detail-narrow", ledgerWith(openEntryPage), {420, 860}},
      {"ledger-month-closed-narrow", ledgerWith(foldFirstMonth(false)), {420, 860}},
      {"ledger-month-reopened", ledgerWith(foldFirstMonth(true))},
      {"ledger-month-reopened-narrow", ledgerWith(foldFirstMonth(true)), {420, 860}},
      {"category-editor-new", voma::shots::categoryEditorScreen(sampleState, false)},
      {"category-editor-edit", voma::shots::categoryEditorScreen(sampleState, true), {420, 860}},
      {"document-settings", voma::shots::documentSettingsScreen(sampleState, false), {1280, 1000}},
      {"document-settings-narrow", voma::shots::documentSettingsScreen(sampleState, false), {420, 860}},
      {"step-editor", voma::shots::documentSettingsScreen(sampleState, true)},
      // Last: these give the sample book merchants.
      {"merchants-page", voma::shots::merchantsScreen(sampleState, false)},
      {"merchants-page-narrow", voma::shots::merchantsScreen(sampleState, false), {420, 860}},
      {"merchant-dialog", voma::shots::merchantsScreen(sampleState, true)},
      // Last: these give the sample book a manual rate.
      {"fx-page", voma::shots::fxScreen(sampleState, voma::shots::FxStep::page)},
      {"fx-page-narrow", voma::shots::fxScreen(sampleState, voma::shots::FxStep::page), {420, 860}},
      {"fx-mode-sheet", voma::shots::fxScreen(sampleState, voma::shots::FxStep::modeSheet), {420, 860}},
      {"fx-key-dialog", voma::shots::fxScreen(sampleState, voma::shots::FxStep::keyDialog)},
      {"categories-page", voma::shots::categoriesScreen(sampleState, false), {420, 860}},
      {"categories-managing", voma::shots::categoriesScreen(sampleState, true)},
      {"categories-without-group", voma::shots::withoutGroupScreen(sampleState)},
      {"categories-without-group-narrow", voma::shots::withoutGroupScreen(sampleState), {420, 860}},
      {"docs-inbox-empty", voma::shots::docsScreen(voma::shots::DocsStep::inboxEmpty)},
      {"docs-inbox", voma::shots::docsScreen(voma::shots::DocsStep::inbox)},
      {"docs-inbox-narrow", voma::shots::docsScreen(voma::shots::DocsStep::inbox), {420, 860}},
      {"docs-closed", voma::shots::docsScreen(voma::shots::DocsStep::closed)},
      {"docs-pager", voma::shots::docsScreen(voma::shots::DocsStep::pager), {1280, 1000}},
      {"docs-cashier", voma::shots::docsScreen(voma::shots::DocsStep::cashier), {1280, 1000}},
      {"docs-editing", voma::shots::docsScreen(voma::shots::DocsStep::editing), {1280, 1000}},
      {"docs-read-only", voma::shots::docsScreen(voma::shots::DocsStep::readOnly), {1280, 1000}},
      {"docs-pick-category", voma::shots::docsScreen(voma::shots::DocsStep::pickCategory)},
      {"docs-pick-category-narrow", voma::shots::docsScreen(voma::shots::DocsStep::pickCategory), {420, 860}},
      {"docs-entry-saved-files", voma::shots::docsScreen(voma::shots::DocsStep::savedFiles)},
      {"docs-entry-saved-files-narrow", voma::shots::docsScreen(voma::shots::DocsStep::savedFiles), {420, 860}},
      {"viewer-csv", voma::shots::viewerScreen(voma::shots::ViewerShot::csv), {1280, 720}, true},
      {"viewer-docx", voma::shots::viewerScreen(voma::shots::ViewerShot::docx), {1280, 720}, true},
      {"viewer-xlsx", voma::shots::viewerScreen(voma::shots::ViewerShot::xlsx), {1280, 720}, true},
      {"viewer-pptx", voma::shots::viewerScreen(voma::shots::ViewerShot::pptx), {1280, 720}, true},
      {"viewer-text", voma::shots::viewerScreen(voma::shots::ViewerShot::text), {1280, 720}, true},
      {"viewer-text-narrow", voma::shots::viewerScreen(voma::shots::ViewerShot::text), {420, 860}, true},
      {"viewer-empty", voma::shots::viewerScreen(voma::shots::ViewerShot::empty), {1280, 720}, true},
      {"viewer-unsupported", voma::shots::viewerScreen(voma::shots::ViewerShot::unsupported), {1280, 720}, true},
      {"viewer-timeout", voma::shots::viewerScreen(voma::shots::ViewerShot::timeout), {1280, 720}, true},
      // Where the web engine is not set up: the text, or why there is none.
      {"viewer-no-engine-text", voma::shots::viewerScreen(voma::shots::ViewerShot::text)},
      {"viewer-no-engine-docx", voma::shots::viewerScreen(voma::shots::ViewerShot::docx)},
      {"accounts-page", voma::shots::accountsScreen(sampleState, voma::shots::AccountsStep::page)},
      {"accounts-page-narrow", voma::shots::accountsScreen(sampleState, voma::shots::AccountsStep::page), {420, 860}},
      {"accounts-managing", voma::shots::accountsScreen(sampleState, voma::shots::AccountsStep::managing)},
      {"accounts-net-worth", voma::shots::accountsScreen(sampleState, voma::shots::AccountsStep::breakdown),
       {420, 860}},
      {"accounts-type-list", voma::shots::accountsScreen(sampleState, voma::shots::AccountsStep::typeList)},
      {"accounts-new-form", voma::shots::accountsScreen(sampleState, voma::shots::AccountsStep::newForm), {420, 860}},
      {"accounts-editor", voma::shots::accountsScreen(sampleState, voma::shots::AccountsStep::editor)},
      {"accounts-icon-sheet", voma::shots::accountsScreen(sampleState, voma::shots::AccountsStep::iconSheet)},
      {"accounts-merchant-picker",
       voma::shots::accountsScreen(sampleState, voma::shots::AccountsStep::merchantPicker)},
      // These seat members and roles in the sample book.
      {"members-page", voma::shots::membersScreen(sampleState, voma::shots::MembersShot::page), {1280, 1000}},
      {"members-page-narrow", voma::shots::membersScreen(sampleState, voma::shots::MembersShot::page), {420, 860}},
      {"members-picker", voma::shots::membersScreen(sampleState, voma::shots::MembersShot::picker), {420, 860}},
      {"role-list", voma::shots::membersScreen(sampleState, voma::shots::MembersShot::roleList)},
      {"role-editor", voma::shots::membersScreen(sampleState, voma::shots::MembersShot::roleEditor), {1280, 1000}},
      {"role-account-scope", voma::shots::membersScreen(sampleState, voma::shots::MembersShot::accountScope), {420, 860}},
      {"role-bookkeeping", voma::shots::membersScreen(sampleState, voma::shots::MembersShot::bookkeeping)},
      {"member-edit", voma::shots::membersScreen(sampleState, voma::shots::MembersShot::memberEdit), {1280, 1000}},
      // Last: these give the sample state saved clouds, and the sample book a member.
      {"clouds-list-empty", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::listEmpty)},
      {"clouds-list", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::list)},
      {"clouds-list-narrow", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::list), {420, 860}},
      {"clouds-add", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::add), {420, 860}},
      {"clouds-add-error", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::addError)},
      {"clouds-add-pin-question", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::pinQuestion)},
      {"clouds-create-token", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::createToken)},
      {"clouds-create-token-missing", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::createTokenMissing)},
      {"clouds-scan", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::scan), {420, 860}},
      {"clouds-scan-connecting", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::connecting)},
      {"clouds-scan-connected", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::connected)},
      {"clouds-scan-failed", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::connectFailed)},
      {"clouds-share", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::share)},
      {"clouds-share-join-only", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::shareJoinOnly),
       {420, 860}},
      {"invite-scan", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::inviteScan), {420, 860}},
      {"invite-scan-manual", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::inviteManual)},
      {"invite-scan-not-card", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::inviteNotCard)},
      {"invite-confirm", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::inviteConfirm)},
      {"invite-add-device", voma::shots::cloudScreen(sampleState, voma::shots::CloudScreen::addDevice), {420, 860}},
      {"export-page", voma::shots::exportScreen(sampleState, voma::shots::ExportShot::page)},
      {"export-page-narrow", voma::shots::exportScreen(sampleState, voma::shots::ExportShot::page), {420, 860}},
      {"export-progress", voma::shots::exportScreen(sampleState, voma::shots::ExportShot::progress)},
      {"export-done", voma::shots::exportScreen(sampleState, voma::shots::ExportShot::done), {420, 860}},
      {"export-failed", voma::shots::exportScreen(sampleState, voma::shots::ExportShot::failed)},
      {"export-pick", voma::shots::exportScreen(sampleState, voma::shots::ExportShot::pick)},
      {"export-pick-narrow", voma::shots::exportScreen(sampleState, voma::shots::ExportShot::pick), {420, 860}},
      {"export-range-picker", voma::shots::exportScreen(sampleState, voma::shots::ExportShot::rangePicker)},
      {"export-range-picker-narrow", voma::shots::exportScreen(sampleState, voma::shots::ExportShot::rangePicker),
       {420, 860}},
      // These edit an entry of the sample book and give it a manual rate.
      {"activity-log", voma::shots::activityScreen(sampleState, voma::shots::ActivityShot::log)},
      {"activity-log-narrow", voma::shots::activityScreen(sampleState, voma::shots::ActivityShot::log), {420, 860}},
      {"activity-log-book", voma::shots::activityScreen(sampleState, voma::shots::ActivityShot::bookFilter)},
      {"activity-record", voma::shots::activityScreen(sampleState, voma::shots::ActivityShot::entryRecords)},
      {"activity-record-narrow", voma::shots::activityScreen(sampleState, voma::shots::ActivityShot::entryRecords),
       {420, 860}},
      // These make the sample book a cloud book with owner devices, which only grow.
      {"join-empty", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::joinEmpty)},
      {"join-waiting", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::joinWaiting), {1280, 1000}},
      {"join-waiting-narrow", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::joinWaiting), {420, 860}},
      {"join-progress", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::joinProgress)},
      {"join-retry", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::joinRetry)},
      {"ledger-data-local", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::dataLocal)},
      {"ledger-data-gaps", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::dataGaps)},
      {"ledger-data-affected", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::dataAffected)},
      {"ledger-data-cloud", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::dataCloud), {1280, 1000}},
      {"ledger-data-limit", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::dataLimit), {420, 860}},
      {"ledger-data-delete", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::dataDelete)},
      {"ledger-data-offline", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::dataOffline)},
      {"ledger-data-busy", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::dataBusy)},
      {"ledger-data-forced", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::dataForced)},
      {"owner-device-warning", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::ownerWarning)},
      {"owner-device-name", voma::shots::joinScreen(sampleState, voma::shots::JoinScreen::ownerName)},
      // Last: these change the sample book's kind and this device's role in it.
      {"book-settings-owner", voma::shots::bookSettingsScreen(sampleState, voma::shots::HubRole::owner)},
      {"book-settings-manager", voma::shots::bookSettingsScreen(sampleState, voma::shots::HubRole::manager),
       {420, 860}},
      {"book-settings-member", voma::shots::bookSettingsScreen(sampleState, voma::shots::HubRole::member)},
      // Last: these turn the sample state's app lock on.
      {"me-security-on", voma::shots::meScreen(sampleState, voma::shots::MeScreen::securityOn)},
      {"me-security-grace", voma::shots::meScreen(sampleState, voma::shots::MeScreen::graceDialog), {420, 860}},
      {"attach-detail", voma::shots::attachScreen(sampleState, "detail")},
      {"attach-viewer-image", voma::shots::attachScreen(sampleState, "image")},
      {"attach-viewer-image-narrow", voma::shots::attachScreen(sampleState, "image"), {420, 860}},
      {"attach-viewer-pdf", voma::shots::attachScreen(sampleState, "pdf")},
      {"attach-viewer-other", voma::shots::attachScreen(sampleState, "other")},
      {"attach-share-picker", voma::shots::attachScreen(sampleState, "share")},
      {"attach-share-picker-narrow", voma::shots::attachScreen(sampleState, "share"), {420, 860}},
      {"attach-save-dialog", voma::shots::attachScreen(sampleState, "save")},
      {"attach-save-dialog-narrow", voma::shots::attachScreen(sampleState, "save"), {420, 860}},
      {"attach-document-csv", voma::shots::attachScreen(sampleState, "csv"), {1280, 720}, true},
      {"attach-document-docx", voma::shots::attachScreen(sampleState, "docx"), {1280, 720}, true},
  };
  // The reference stays valid to the end of the program, so main can loop over it without a copy.
  return list;
}

// Draws one picture: it sets the language, runs the recipe on a new view, applies the theme, shows
// the window, waits and saves. False means that the recipe threw, the QML did not load or the file
// could not be written; the first two are also printed with the screen's name.
bool render(const Screen& screen, const QString& language, bool dark, const QString& file) {
  // Has to come before the recipe, because sampleState chooses its state by the default locale. It
  // stays set after the return, until the next picture replaces it.
  QLocale::setDefault(QLocale(language));
  // A view of its own for each picture, destroyed on return, so no open dialog or page is carried
  // over. The sample state is not reset with it.
  QQuickView view;
  // The root item takes the window's size, so a 420 by 860 screen is laid out at that size rather
  // than at one the QML file names.
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  // Set before the recipe runs, as ledgerWith reads the width to choose its layout.
  view.setGeometry(QRect(QPoint(0, 0), screen.size));
  try {
    // Loading a sample state or running a step may throw. The exception is caught here so that one
    // broken screen costs one picture and the run goes on.
    screen.show(view);
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma shots:" << screen.name << "did not load:" << e.what();
    return false;
  }
  // QML errors do not throw; they leave the view in a status other than Ready. The check also
  // covers a recipe that gave the view no source, and it has to stand before the code below, which
  // uses the root object.
  if (view.status() != QQuickView::Ready) {
    qWarning().noquote() << "voma shots:" << screen.name << "did not load:" << view.errors();
    return false;
  }
  // Screens that know the theme take it from this property.
  if (view.rootObject()->property("darkTheme").isValid()) view.rootObject()->setProperty("darkTheme", dark);
  // Shown only after the theme is set, so the window does not start in the wrong colours and
  // change them while the picture is waiting.
  view.show();
  // Let entrance animations (notices, counting figures, gliding progress) settle.
  const QDeadlineTimer settle(1800);
  while (!settle.hasExpired()) voma::pumpEvents();
  // The ".png" ending of the name chooses the format. `save` gives false when the file cannot be
  // written, for instance because the folder is missing, and that becomes the result.
  const bool saved = view.grabWindow().save(file);
  // A screen that rested the pointer on a control leaves no hover to the next.
  QCursor::setPos(-1000, -1000);
  // Returned only after the pointer is moved away, so a failed save leaves the next screen the
  // same start as a good one.
  return saved;
}

}  // namespace

// Draws each chosen screen in three languages and two themes and goes on after a failure. The web
// screens and the others need two runs, with and without "--web", since the engine is either set
// up at the start or not at all.
int main(int argc, char** argv) {
  // "--web" draws the screens of the document viewer's web engine, which is set
  // up before the application object and needs a display; the other screens
  // are drawn without it.
  QStringList arguments;
  // Read from argv by hand, because the choice of the web engine has to be known before the
  // application object exists. The program's own name at 0 is left out.
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // `removeAll` takes the option out wherever it stands and returns how many it found, so the
  // folder and the prefix keep places 0 and 1: "--web out viewer" and "out viewer --web" mean the
  // same.
  const bool web = arguments.removeAll(QStringLiteral("--web")) > 0;
  if (web) {
    QtWebEngineQuick::initialize();
    // Tells the document viewer that it may use the engine. Without "--web" the flag is not set
    // here, which is what the "viewer-no-engine" screens draw.
    voma::setViewerWebEngineReady(true);
  }
  QGuiApplication application(argc, argv);
  // The virtual screen's pointer starts at its corner, over a page's close or back
  // button, whose hover tooltip would then be in every picture.
  QCursor::setPos(-1000, -1000);
  // Comes after the application object, which Qt's font handling needs, and before any view, so
  // that the first picture already has the right fonts.
  voma::VomaFonts::preload();
  // Without an argument the pictures go to "shots" under the working directory.
  const QString folder = arguments.value(0, QStringLiteral("shots"));
  // Makes missing parent folders too and accepts a folder that is already there. If it cannot be
  // made, the saves fail and are counted below.
  QDir().mkpath(folder);
  // An optional second argument renders only the screens whose names start with it.
  const QString only = arguments.value(1);
  // Counts pictures, not screens: one that fails in both themes and all three languages adds six.
  int failures = 0;
  for (const Screen& screen : screens()) {
    // Without a second argument `only` is null, and every name starts with that. The prefix
    // "ledger" takes "ledger-wide" but also "ledger-data-local". Comparing the two flags sends
    // each screen to exactly one of the two kinds of run.
    if (!screen.name.startsWith(only) || screen.web != web) continue;
    // All six pictures of a screen are drawn before the next screen, so the three language states
    // go through the list in step and each change reaches them at the same place.
    for (const QString language : {"en", "ru", "zh"}) {
      // Light comes first, so the dark picture is drawn over a state on which the recipe has
      // already run once.
      for (const bool dark : {false, true}) {
        const QString file = QDir(folder).filePath(
            QStringLiteral("%1-%2-%3.png").arg(screen.name, language, dark ? "dark" : "light"));
        // A failed picture does not end the loop; the others are still drawn and only the exit
        // code tells of it.
        if (!render(screen, language, dark, file)) ++failures;
      }
    }
  }
  // The entry sheet needs a book in a loaded state, made once for its screens.
  for (const auto& [step, size] : voma::shots::composeSteps()) {
    // These screens belong to the run without the web engine. The prefix is tested against the
    // full name, so "compose" selects all of them and a step's bare name does not.
    if (web || !("compose-" + step).startsWith(only)) continue;
    for (const QString language : {"en", "ru", "zh"}) {
      for (const bool dark : {false, true}) {
        // The language is passed in here because the recipe is made before render sets the default
        // locale, which at this point is still that of the picture before. For the same reason the
        // recipe is made anew for each picture.
        const Screen screen{"compose-" + step, voma::shots::composeScreen(step, language), size};
        const QString file = QDir(folder).filePath(
            QStringLiteral("%1-%2-%3.png").arg(screen.name, language, dark ? "dark" : "light"));
        // From here these pictures go the same way as those of the list, with the same waiting,
        // saving and counting.
        if (!render(screen, language, dark, file)) ++failures;
      }
    }
  }
  // The count is reduced to 0 or 1, because many systems keep only the low eight bits of an exit
  // code and 256 failures would then read as success. A prefix that matches no screen draws
  // nothing and also ends with 0.
  return failures == 0 ? 0 : 1;
}
