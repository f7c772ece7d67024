/*
 * Shows the document screens over real documents, which are carried to their states by submitting,
 * approving and rejecting them through the document desk. sample() builds that book once per
 * language and remembers the document ids; docsScreen then attaches the state, shows the frame and
 * opens the page for the step through the shell's navigator. The empty inbox has a separate book,
 * so the sample documents cannot appear in it. Both are cached for the whole run, and the language
 * comes from the default QLocale, which has to be set before a screen is drawn.
 */
#include "tools/docs_shots.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLocale>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "domain/common/clock.h"
#include "features/shell/voma_scope.h"
#include "startup.h"
#include "state/app_state.h"
#include "state/docs/doc_desk.h"
#include "state/docs/doc_submission.h"
#include "state/ledger/book_ledger.h"
#include "state/profile/app_profile.h"
#include "state/setup/book_setup.h"
#include "tools/sample_book.h"
#include "tools/shot_steps.h"

namespace voma::shots {
namespace {

// Accepts a null scope, so callers can pass the result of a lookup unchecked. Script errors are
// logged and do not stop the run.
void evaluateDocsScript(QObject* scope, const QString& script) {
  if (!scope) return;
  QQmlExpression expression(qmlContext(scope), scope, script);
  expression.evaluate();
  if (expression.hasError()) qWarning().noquote() << "voma shots:" << expression.error().toString();
}

// The state pointer doubles as the mark that the sample has been made: while it is null the ids
// are empty.
struct DocsSample {
  std::unique_ptr<AppState> state;
  std::string waiting;   // pending at its approval
  std::string cashier;   // a reimbursement at the cashier step
  std::string returned;  // sent back to its applicant
  std::string done;
};

// Takes the first visible account in the currency and returns nothing when there is none, which
// callers must allow for.
std::optional<std::string> accountIn(const AppState& s, const std::string& currency) {
  for (const Account& a : s.accountsOf(s.currentBookId)) {
    if (a.currency == currency && !a.hidden) return a.id;
  }
  return std::nullopt;
}

std::optional<std::string> leafExpense(const AppState& s) {
  for (const Category& c : s.categoriesOf(s.currentBookId)) {
    if (c.type == TxType::expense && !c.isParent) return c.id;
  }
  return std::nullopt;
}

// Files a document as its applicant would and returns its id, or an empty string when the desk
// does not accept it. The amount is in cents, so 4200 stands for 42.00, and a daysAgo of 6 puts
// the date 144 hours back.
std::string submit(AppState& s, BookDocKind kind, std::int64_t amount, const std::string& reason, int daysAgo) {
  DocSubmission d;
  d.kind = kind;
  d.amountCents = amount;
  d.reason = reason;
  d.happenedAt = Clock::now() - std::chrono::hours(24 * daysAgo);
  d.fromAccountId = accountIn(s, s.book().baseCurrency);
  d.categoryId = leafExpense(s);
  // Only a reimbursement names a payee, and the id must match the one sample() saves.
  if (kind == BookDocKind::reimburse) d.payeeId = "shots-doc-payee";
  const std::optional<BookDoc> doc = s.docDesk().submitDoc(d);
  return doc ? doc->id : std::string();
}

// A photo of a signed receipt, as an approver adds one to an approval.
std::vector<TxFile> approvalFiles(AppState& s) {
  QImage photo(600, 800, QImage::Format_RGB32);
  photo.fill(QColor("#efe8da"));
  QByteArray data;
  QBuffer buffer(&data);
  // The buffer must be open for writing before the save, or the image would have nowhere to go.
  // The PNG is made in memory and reaches the book only through saveTxFile.
  buffer.open(QIODevice::WriteOnly);
  photo.save(&buffer, "PNG");
  const auto stored =
      QCoro::waitFor(s.ledger().saveTxFile(s.currentBookId, Bytes(data.begin(), data.end()), "image/png", "signed-receipt.png"));
  // When the file cannot be stored the list is empty, and the approval goes ahead without a photo.
  return stored ? std::vector<TxFile>{*stored} : std::vector<TxFile>{};
}

// Documents in every state, made once per language.
DocsSample& sample() {
  // Declared before the samples so that it is destroyed after them, while no state is using its
  // files any longer.
  static QTemporaryDir folder;
  static std::map<QString, DocsSample> samples;
  // Keeps just the language part of the locale name: zh_CN becomes zh.
  const QString language = QLocale().name().left(2);
  DocsSample& made = samples[language];
  if (made.state) return made;
  made.state = loadSampleState(folder.filePath(language), language);
  AppState& s = *made.state;
  QCoro::waitFor(s.profile().setLocaleOverride(language.toStdString()));
  BookFeatures features = s.features();
  features.reimburse = features.payment = true;
  QCoro::waitFor(s.setup().setBookFeatures(s.currentBookId, features));
  ReimbursePayee payee;
  payee.id = "shots-doc-payee";
  payee.institution = "China Merchants Bank";
  payee.name = "Li Lei";
  payee.account = "6225 8801 2345";
  // The payee must be in place before the reimbursement below is submitted with its id.
  s.reimbursePayees = {payee};
  // One approval is enough to finish an expense, and this one carries the photo that the
  // saved-files screen lists later.
  made.done = submit(s, BookDocKind::expense, 4200, "Team lunch", 6);
  s.docDesk().approveDoc(made.done, approvalFiles(s), "OK");
  made.returned = submit(s, BookDocKind::expense, 18800, "Printer toner\nfor the office", 4);
  s.docDesk().rejectDoc(made.returned, "Please attach the receipt");
  // The same single approval moves a reimbursement on to the cashier step and no further, so it is
  // left there.
  made.cashier = submit(s, BookDocKind::reimburse, 35000, "Taxi to the airport", 2);
  s.docDesk().approveDoc(made.cashier, {}, "Approved");
  // Submitted and then left alone, so it is still pending. Its reason runs over four lines to show
  // how long text is laid out.
  made.waiting = submit(s, BookDocKind::expense, 128000,
                        "Conference tickets\nthree people, two days\nhotel not included\nbooked early", 1);
  return made;
}

// Taps the timeline's row that carries files, as the user does to list them.
void listApprovalFiles(QQuickView& view) {
  // Searches depth first and does not enter invisible items, so a row on a page hidden behind the
  // current one is not picked. Rows with a fileCount of zero are passed over.
  const std::function<QQuickItem*(QQuickItem*)> rowWithFiles = [&](QQuickItem* item) -> QQuickItem* {
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == QLatin1String("docStepTap") && item->property("fileCount").toInt() > 0) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = rowWithFiles(child)) return found;
    }
    return nullptr;
  };
  if (QQuickItem* row = rowWithFiles(view.contentItem())) QMetaObject::invokeMethod(row, "openFiles");
  settleShot(400);
}

}  // namespace

std::function<void(QQuickView&)> docsScreen(DocsStep step) {
  // The statics inside are shared by every function docsScreen returns, so the empty book too is
  // loaded once per language, whichever call comes first.
  return [step](QQuickView& view) {
    AppState* state = nullptr;
    DocsSample* docs = nullptr;
    static QTemporaryDir emptyFolder;
    static std::map<QString, std::unique_ptr<AppState>> empty;
    // In this step docs stays null, so the cases below that read document ids must belong to other
    // steps.
    if (step == DocsStep::inboxEmpty) {
      const QString language = QLocale().name().left(2);
      auto& made = empty[language];
      if (!made) {
        made = loadSampleState(emptyFolder.filePath(language), language);
        QCoro::waitFor(made->profile().setLocaleOverride(language.toStdString()));
      }
      state = made.get();
    } else {
      docs = &sample();
      state = docs->state.get();
    }
    VomaScope::attach(state);
    showAppFrame(view);
    settleShot(300);
    QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
    // Waits after opening, so the cases can look up items of the new page straight away.
    const auto open = [&](const QString& file, const QString& properties) {
      evaluateDocsScript(shell, QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent("
                                               "'qrc:/Voma/features/docs/%1'), %2)")
                                    .arg(file, properties));
      settleShot(600);
    };
    const auto review = [&](const std::string& id) {
      open(QStringLiteral("DocReviewPage.qml"), QStringLiteral("{ canGoBack: true, docId: '%1', ids: ['%2', '%1', '%3'] }")
                                                    .arg(QString::fromStdString(id), QString::fromStdString(docs->waiting),
                                                         QString::fromStdString(docs->done)));
    };
    switch (step) {
      case DocsStep::inboxEmpty:
      case DocsStep::inbox:
        open(QStringLiteral("DocsInboxPage.qml"), QStringLiteral("{ canGoBack: true }"));
        break;
      case DocsStep::closed:
        open(QStringLiteral("DocsInboxPage.qml"), QStringLiteral("{ canGoBack: true, tab: 1 }"));
        break;
      case DocsStep::pager:
        review(docs->waiting);
        break;
      case DocsStep::cashier: {
        review(docs->cashier);
        // Without a USD account, or if the page's model is not found, the page is shown with the
        // account it opened with.
        const std::optional<std::string> usd = accountIn(*state, "USD");
        QObject* model = view.rootObject()->findChild<QObject*>(QStringLiteral("docDetailModel"));
        if (model && usd) {
          QMetaObject::invokeMethod(model, "pickAccount", Q_ARG(bool, false), Q_ARG(QString, QString::fromStdString(*usd)));
        }
        settleShot(300);
        break;
      }
      case DocsStep::editing:
        review(docs->returned);
        break;
      case DocsStep::readOnly:
        review(docs->done);
        break;
      case DocsStep::pickCategory:
        open(QStringLiteral("DocDetailPage.qml"),
             QStringLiteral("{ docId: '%1' }").arg(QString::fromStdString(docs->returned)));
        if (QQuickItem* page = shownItemNamed(view, "docDetailPage")) QMetaObject::invokeMethod(page, "pickCategory");
        break;
      case DocsStep::savedFiles: {
        const std::optional<BookDoc> done = state->docDesk().docIn(docs->done, state->currentBookId);
        // The entry is known only through the finished document. With no document or no entry id,
        // the step ends and the plain frame stays.
        if (!done || !done->txId) break;
        evaluateDocsScript(shell, QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent("
                                                 "'qrc:/Voma/features/ledger/TxDetailPage.qml'), "
                                                 "{ txId: '%1' })")
                                      .arg(QString::fromStdString(*done->txId)));
        settleShot(600);
        // Runs after the settle, since the timeline row exists only once the entry page has been
        // built.
        listApprovalFiles(view);
        break;
      }
    }
  };
}

}  // namespace voma::shots
