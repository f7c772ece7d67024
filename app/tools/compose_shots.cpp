/*
 * Opens the entry sheet over a cached sample book and brings it to the state a step name asks for.
 * composeScreen picks the book, attaches it to VomaScope, shows the frame, then opens the sheet
 * through the shell and hands it the JavaScript that scriptOf chose. The opening and the script
 * run on timers, so the function returns before the sheet is ready and the caller must keep the
 * event loop turning. Books are kept per language for the whole run, so what one step changes in a
 * book is there for the next.
 */
#include "tools/compose_shots.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QUrl>
#include <QQmlExpression>
#include <QQmlContext>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <filesystem>

#include "domain/crypto/memory_secret_store.h"
#include "domain/names/category_presets.h"
#include "features/shell/voma_scope.h"
#include "startup.h"
#include "state/app_state.h"
#include "state/catalog/book_catalog.h"
#include "state/incoming/share_targets.h"
#include "state/ledger/book_ledger.h"
#include "state/profile/app_profile.h"
#include "state/setup/book_setup.h"
#include "state/user_choices.h"
#include "tests/event_pump.h"

namespace voma::shots {
namespace {

// Declared ahead because sampleState calls it and the definition comes further down.
void addDocumentChoices(AppState& s);

// One book for every screen of a language, made once: the everyday accounts, the
// preset categories, a second member and a few recent entries, all in the language
// the screens are drawn in, whatever the machine's own.
AppState& sampleState(const QString& language) {
  // The folder is declared before the states on purpose. Statics are destroyed in reverse order,
  // so the states go first, while the files under them still exist.
  static QTemporaryDir folder;
  static std::map<QString, std::unique_ptr<AppState>> states;
  // A new language gets an empty pointer here, and filling it through the reference fills the map.
  // References into a std::map stay valid when other languages are added later.
  std::unique_ptr<AppState>& state = states[language];
  if (state) return *state;
  AppStateEnv env;
  // Each language has its own subfolder, so preferences and book files are not shared between the
  // states.
  env.preferencesFile = folder.filePath(language + "/prefs.ini");
  env.vaultPaths = BookStorePaths{std::filesystem::path(folder.filePath(language + "/support").toStdString()),
                                  std::filesystem::path(folder.filePath(language + "/docs").toStdString()), {}};
  env.secrets = std::make_shared<MemorySecretStore>();
  state = QCoro::waitFor(AppState::load(env));
  // Set before the book is added, so that whatever is named by locale during creation follows this
  // language and not the machine's.
  state->profile().localeOverride = language.toStdString();
  VomaScope::attach(state.get());
  VomaScope scope;
  scope.addBook(QStringLiteral("Family budget"));
  // addBook gives nothing to wait on here, so events are pumped until a book turns up. The wait
  // ends after 3000 ms at the latest, even with no book.
  QDeadlineTimer until(3000);
  while (state->books.empty() && !until.hasExpired()) pumpEvents();
  AppState& s = *state;
  const auto accounts = s.accountsOf(s.currentBookId);
  std::vector<std::string> expense;
  for (const Category& c : s.categoriesOf(s.currentBookId)) {
    // Parent categories are left out, so the entries go to leaves only.
    if (c.type == TxType::expense && !c.isParent) expense.push_back(c.id);
  }
  // Spreads up to six entries over accounts, categories and time. With 2 accounts and 10 leaf
  // categories the accounts alternate, the category indexes run 0, 3, 6, 9, 2, 5, the amounts rise
  // from 1200 to 2950 and the times go back from now to 25 hours ago. Fewer than six categories
  // give fewer entries, and a book without accounts gets none.
  for (std::size_t i = 0; i < 6 && i < expense.size() && !accounts.empty(); ++i) {
    s.ledger().addTx(accounts[i % accounts.size()].id, 1200 + 350 * static_cast<std::int64_t>(i), expense[i * 3 % expense.size()],
            Clock::now() - std::chrono::hours(5 * i), TxType::expense);
  }
  // A card in a second currency, for a transfer with two legs.
  Account card;
  // A fixed id, because the step scripts and the transfer shortcut pick the card by this exact
  // text.
  card.id = "shots-eur-card";
  card.bookId = s.currentBookId;
  card.name = "Travel card";
  // The currency must differ from the first account's, or the transfer would not show two legs. An
  // EUR account gives a USD card; any other currency, or no account at all, gives EUR.
  card.currency = accounts.empty() || accounts[0].currency != "EUR" ? "EUR" : "USD";
  s.accounts.push_back(card);
  // Comes after the card is added, as one of the shortcuts made there points to it.
  addDocumentChoices(s);
  return s;
}

// A book with no account yet, made once per language: the sheet asks for one first.
AppState& bookWithoutAccounts(const QString& language) {
  // Keeps a folder and a map separate from sampleState's, so the two kinds of book never mix even
  // for the same language.
  static QTemporaryDir folder;
  static std::map<QString, std::unique_ptr<AppState>> states;
  std::unique_ptr<AppState>& state = states[language];
  if (state) return *state;
  AppStateEnv env;
  env.preferencesFile = folder.filePath(language + "/prefs.ini");
  env.vaultPaths = BookStorePaths{std::filesystem::path(folder.filePath(language + "/support").toStdString()),
                                  std::filesystem::path(folder.filePath(language + "/docs").toStdString()), {}};
  env.secrets = std::make_shared<MemorySecretStore>();
  state = QCoro::waitFor(AppState::load(env));
  state->profile().localeOverride = language.toStdString();
  NewBookOptions options;
  options.name = "Family budget";
  options.baseCurrency = "CNY";
  // Here the creation is awaited, so the book is complete on the next line and no polling is
  // needed.
  QCoro::waitFor(state->catalog().addBook(std::move(options)));
  state->catalog().takeBookFeedback();
  return *state;
}

// Every document kind switched on, a saved payee, two shortcuts and two files
// that stand for ones dropped on the window.
void addDocumentChoices(AppState& s) {
  // Starts from the current features and writes the whole set back, so switches not named here
  // keep their values.
  BookFeatures features = s.features();
  features.reimburse = features.advance = features.collect = features.payment = true;
  QCoro::waitFor(s.setup().setBookFeatures(s.currentBookId, features));
  ReimbursePayee payee;
  payee.id = "shots-payee";
  payee.institution = "China Merchants Bank";
  payee.name = "Li Lei";
  payee.account = "6225 8801 2345";
  payee.note = "Salary card";
  s.reimbursePayees = {payee};
  const auto accounts = s.accountsOf(s.currentBookId);
  // Stays empty when the book has no leaf expense category, and the shortcuts are then saved
  // without a category.
  std::optional<std::string> leaf;
  for (const Category& c : s.categoriesOf(s.currentBookId)) {
    if (c.type == TxType::expense && !c.isParent) {
      leaf = c.id;
      break;
    }
  }
  ComposeShortcut lunch;
  lunch.id = "sc-shots-1";
  lunch.bookId = s.currentBookId;
  lunch.name = "Lunch";
  lunch.categoryId = leaf;
  lunch.accountId = accounts.empty() ? std::nullopt : std::optional(accounts[0].id);
  // A copy of the first shortcut, so it keeps the same book, category and source account; only the
  // id, name, type and target are changed.
  ComposeShortcut move = lunch;
  move.id = "sc-shots-2";
  move.name = "Top up the card";
  move.type = TxType::transfer;
  move.toAccountId = "shots-eur-card";
  QCoro::waitFor(s.choices().addComposeShortcut(lunch));
  QCoro::waitFor(s.choices().addComposeShortcut(move));
}

// Hands the open sheet two files as the intake hands it dropped ones.
void handDroppedFiles() {
  // Static, because the sheet is given paths and the files have to outlive this call.
  static QTemporaryDir folder;
  std::vector<ShareItem> pieces;
  // Each file closes at the end of its turn, so both are fully on disk before the sheet receives
  // them.
  for (const char* name : {"receipt.pdf", "invoice.xlsx"}) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    if (file.open(QIODevice::WriteOnly)) file.write("sample");
    pieces.push_back({name, file.fileName().toStdString(), file.size(), std::nullopt});
  }
  // The compose target is null while no sheet is registered, and then nothing is handed over.
  if (ShareReceiver* sheet = ShareTargets::instance().compose) QCoro::waitFor(sheet->takeShare(pieces));
}

// A receipt photo, a PDF and a file of a kind nobody knows, as the file dialog
// hands them to the attachment sheet.
QString pickedFiles() {
  // Returns JavaScript source, not a list: a bracketed array of single-quoted file URLs, ready to
  // paste into a call. The folder is static so that the URLs still lead to files when the sheet
  // reads them.
  static QTemporaryDir folder;
  QStringList urls;
  QImage photo(1200, 1600, QImage::Format_RGB32);
  photo.fill(QColor("#e9e2d3"));
  const QString photoPath = folder.filePath(QStringLiteral("receipt-cafe.jpg"));
  photo.save(photoPath, "JPEG", 90);
  urls << "'" + QUrl::fromLocalFile(photoPath).toString() + "'";
  for (const char* name : {"invoice-2026-118.pdf", "notes.txt"}) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    if (file.open(QIODevice::WriteOnly)) file.write("sample");
    urls << "'" + QUrl::fromLocalFile(file.fileName()).toString() + "'";
  }
  return "[" + urls.join(',') + "]";
}

// Looks for the sheet in two ways, first through object ownership and then through the visual
// tree, because an open popup is reachable only by the second. The script then runs with the page
// as its scope, so it can call openPicker or use sheet without a prefix.
void run(QQuickView& view, const QString& script) {
  QObject* page = nullptr;
  for (QObject* each : view.rootObject()->findChildren<QObject*>()) {
    if (each->objectName() == QLatin1String("composePage")) page = each;
  }
  if (!page) {
    // Popups live under the window's overlay, outside the root's children.
    const std::function<QObject*(QQuickItem*)> find = [&](QQuickItem* item) -> QObject* {
      // Depth first, and the first match ends the search.
      if (item->objectName() == QLatin1String("composePage")) return item;
      for (QQuickItem* child : item->childItems()) {
        if (QObject* found = find(child)) return found;
      }
      return nullptr;
    };
    page = find(view.contentItem());
  }
  if (!page) {
    qWarning().noquote() << "voma shots: no entry sheet";
    return;
  }
  QQmlExpression expression(qmlContext(page), page, script);
  expression.evaluate();
  if (expression.hasError()) qWarning().noquote() << "voma shots:" << expression.error().toString();
}

// Turns a step name into the script for it. Tests with endsWith let a narrow- step share the
// script of its wide counterpart. A name without a branch, such as empty, gets the harmless
// expression 0 and the sheet stays as it opened.
QString scriptOf(const QString& step) {
  if (step == QLatin1String("filled")) {
    // Types 128.5+30 and leaves the sum on the pad. The note holds markup so the picture shows how
    // the sheet draws it, and 86400000 ms sets the time back by one day.
    return QStringLiteral("['1','2','8','.','5','+','3','0'].forEach(k => sheet.pressKey(k));"
                          "sheet.note = 'Dinner with <b>friends</b>';"
                          "sheet.setWhen(new Date(Date.now() - 86400000), true)");
  }
  if (step == QLatin1String("pick-account")) return QStringLiteral("openPicker(2)");
  if (step.endsWith(QLatin1String("pick-category"))) return QStringLiteral("openPicker(1)");
  if (step == QLatin1String("when")) return QStringLiteral("openWhen()");
  if (step == QLatin1String("member")) return QStringLiteral("openMembers()");
  if (step == QLatin1String("amount-picker")) {
    return QStringLiteral("finished(false); ComposeRoutes.pickAmount(VomaColors.gold, 'CNY', 1250)");
  }
  if (step.endsWith(QLatin1String("transfer"))) {
    // The order follows a user's: transfer type first, then the target card, then 1000 as the
    // amount, then a fee of 1 percent. Focus returns to the amount at the end, so the picture does
    // not catch the fee field being edited.
    return QStringLiteral("sheet.setType(2); sheet.openPicker(3); sheet.pick('shots-eur-card');"
                          "['1','0','0','0'].forEach(k => sheet.pressKey(k));"
                          "sheet.setFeesOn(true); sheet.focusFeePct(0); sheet.pressKey('1'); sheet.finishEntry();"
                          "sheet.focusAmount(0)");
  }
  if (step == QLatin1String("reimburse")) {
    // The tab is found by its kind and document number, not by position, so the script does not
    // depend on how many tabs come before it.
    return QStringLiteral("sheet.tapTab(sheet.typeTabs.findIndex(t => t.kind === 'doc' && t.doc === 0));"
                          "['5','0'].forEach(k => sheet.pressKey(k)); sheet.note = 'Taxi to the airport'");
  }
  if (step == QLatin1String("collect")) {
    return QStringLiteral("sheet.tapTab(sheet.typeTabs.findIndex(t => t.kind === 'doc' && t.doc === 2));"
                          "sheet.openPicker(3); sheet.pick('shots-eur-card'); sheet.pressKey('8')");
  }
  if (step == QLatin1String("payees")) {
    return QStringLiteral("sheet.tapTab(sheet.typeTabs.findIndex(t => t.kind === 'doc' && t.doc === 0)); openPayees()");
  }
  if (step.endsWith(QLatin1String("shortcuts"))) return QStringLiteral("sheet.showShortcutList()");
  if (step == QLatin1String("leave")) {
    // The files go in first, so that closing meets a sheet with something to lose. Qt.callLater
    // puts the close off until this evaluation has returned to the event loop.
    handDroppedFiles();
    return QStringLiteral("Qt.callLater(() => requestClose())");
  }
  if (step == QLatin1String("narrow-pad")) return QStringLiteral("['4','5','*','2'].forEach(k => sheet.pressKey(k))");
  if (step == QLatin1String("attach")) return QStringLiteral("sheet.setType(0); openAttachments()");
  if (step == QLatin1String("attach-files")) {
    // The files are written while this text is being built, so they exist before addFiles runs.
    return "sheet.setType(0); sheet.addFiles(" + pickedFiles() + "); openAttachments()";
  }
  return QStringLiteral("0");
}

}  // namespace

std::function<void(QQuickView&)> composeScreen(const QString& step, const QString& language) {
  return [step, language](QQuickView& view) {
    // The suffix test covers no-account and narrow-no-account; every other step uses the shared
    // sample book.
    AppState& s = step.endsWith(QLatin1String("no-account")) ? bookWithoutAccounts(language) : sampleState(language);
    VomaScope::attach(&s);
    s.profile().localeOverride = language.toStdString();
    s.pingAppearance();
    showAppFrame(view);
    // The first 200 ms let the frame load before the shell is looked up. Passing the view as
    // context cancels the timer if the view is destroyed, which matters because the lambda holds a
    // reference to it.
    QTimer::singleShot(200, &view, [&view, step, language] {
      QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
      if (shell && step.startsWith(QLatin1String("edit"))) {
        // The newest of the sample entries, as the ledger would open it.
        const AppState& book = sampleState(language);
        const std::vector<Tx> entries = book.ledger().bookTx(book.currentBookId);
        const QString id = entries.empty() ? QString() : QString::fromStdString(entries.front().id);
        QMetaObject::invokeMethod(shell, "openEditTx", Q_ARG(QVariant, id));
      } else if (shell) {
        // Untyped QML parameters are QVariant to the meta-object system, so the arguments must be
        // passed as QVariant for the call to find the method, even when they are empty.
        QMetaObject::invokeMethod(shell, "openCompose", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
      }
      // Without an account no sheet opens: the question stands in its place.
      if (step.endsWith(QLatin1String("no-account"))) return;
      // Started only after the sheet was asked to open, and gives it 500 ms to appear. The script
      // therefore runs about 700 ms after the frame is shown, and a picture taken sooner would
      // miss it.
      QTimer::singleShot(500, &view, [&view, step] { run(view, scriptOf(step)); });
    });
  };
}

// The names are the keys that composeScreen and scriptOf test, so renaming one here means changing
// it there too. The narrow- prefix does not set the size by itself; the size comes from this table
// alone.
std::vector<std::pair<QString, QSize>> composeSteps() {
  const QSize wide(1280, 720), narrow(420, 860);
  return {{"empty", wide},         {"filled", wide}, {"pick-account", wide},     {"pick-category", wide},
          {"when", wide},          {"member", wide}, {"narrow-pad", narrow},     {"narrow-pick-category", narrow},
          {"amount-picker", wide}, {"transfer", wide},   {"narrow-transfer", narrow},
          {"reimburse", wide},     {"collect", wide},    {"payees", wide},
          {"shortcuts", wide},     {"narrow-shortcuts", narrow}, {"leave", wide},
          {"edit", wide},          {"narrow-edit", narrow},      {"attach", wide},
          {"attach-files", wide},  {"no-account", wide},         {"narrow-no-account", narrow}};
}

}  // namespace voma::shots
