/*
 * Turns the session's turns, drafts and pins into strings and variant maps for the page, and
 * passes the page's taps and files back to the session. The getters keep no copies: they read the
 * session and the app state afresh, and the changed signal tells the page to read them again.
 * Files come in by picking or by sharing, are read on the model's own thread pool, and end up held
 * by the session; picking_ keeps the two ways from overlapping. The asynchronous steps carry a
 * QPointer to the model and test it after waiting, since the page may be gone by then.
 */
#include "features/ai/ai_session_model.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "domain/access/doc_route.h"
#include "domain/ai/ai_files.h"
#include "domain/money/currencies.h"
#include "features/ai/ai_texts.h"
#include "features/compose/compose_sheet.h"
#include "features/compose/shared_file.h"
#include "features/docs/doc_labels.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "state/ai/receipt_image.h"
#include "state/docs/doc_desk.h"
#include "state/app_state.h"
#include "state/incoming/share_targets.h"
#include "state/pending.h"
#include "state/setup/book_setup.h"
#include "state/user_choices.h"
#include "widgets/money_format.h"

namespace voma {
namespace {

// A picture from the photo choice larger than this is refused before it is fitted.
constexpr qsizetype kPhotoReadLimit = 25'165'824;

// An empty completer here means no override, and the constructor then uses the default one. Being
// a function static, it is created on first use and outlives the models that read it.
AiCompleter& completerOverride() {
  static AiCompleter held;
  return held;
}

// The type is given as plain "image" with no subtype, so whoever shows the picture has to
// recognise its format from the bytes.
QString dataUrl(const std::string& bytes) {
  return QStringLiteral("data:image;base64,") +
         QString::fromLatin1(QByteArray::fromStdString(bytes).toBase64());
}

// Judges by the ending alone, whatever the letter case: "Scan.PDF" passes, "scan.pdf.zip" does
// not. The content is not looked at.
bool allowedFile(const QString& name) {
  static const QStringList kEndings{".png", ".jpg", ".jpeg", ".webp", ".gif", ".heic", ".heif", ".pdf",
                                    ".doc", ".docx", ".xls", ".xlsx", ".csv", ".tsv", ".txt"};
  const QString lower = name.toLower();
  for (const QString& ending : kEndings) {
    if (lower.endsWith(ending)) return true;
  }
  return false;
}

// A file's bytes, none when it cannot be read.
std::optional<QByteArray> readWhole(const std::string& path) {
  // An empty file gives an empty array and an unreadable one gives no value, so takeShare() can
  // tell the two apart.
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// The page passes an empty string for "no id". Turning it into no value keeps an empty id from
// being pinned as if it were a real one.
std::optional<std::string> idOrNone(const QString& id) {
  if (id.isEmpty()) return std::nullopt;
  return id.toStdString();
}

}  // namespace

// Without an app state no session is made and session_ stays null for the model's whole life,
// which is why the methods the page calls test it first.
AiSessionModel::AiSessionModel(QObject* parent) : QObject(parent) {
  // With one thread the file jobs run one after another, in the order they were queued.
  files_.setMaxThreadCount(1);
  if (AppState* state = VomaScope::state()) {
    // The override is copied into the local, so moving the local into the session leaves the
    // override in place for the next model.
    AiCompleter completer = completerOverride() ? completerOverride() : defaultAiCompleter();
    AiSessionParts parts{state->core(), state->members(), state->choices(), state->docDesk(), state->ledger()};
    session_ = std::make_unique<AiSession>(parts, std::move(completer));
    connect(session_.get(), &AiSession::changed, this, &AiSessionModel::changed);
    connect(session_.get(), &AiSession::sendStarted, this, &AiSessionModel::sendStarted);
    // A newer session takes the files from an older one still open.
    receiving_ = true;
    // The model is registered before askAgain(), so that it is already the receiver when the
    // intake is asked.
    ShareTargets::instance().ai = this;
    ShareTargets::instance().askAgain();
  }
  follower_ = std::make_unique<StateFollower>([this] { follow(); });
}

// Shares are handed back and the session is closed before the wait. The pool's jobs hold their own
// copies of the paths and never touch the model; waiting for them blocks until the last read is
// over, and lets a queued job of shrinkTaken() delete its file.
AiSessionModel::~AiSessionModel() {
  letGoOfShares();
  if (session_) session_->close();
  files_.waitForDone();
}

void AiSessionModel::useCompleter(AiCompleter completer) { completerOverride() = std::move(completer); }

void AiSessionModel::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  emit changed();
}

// An unsupported locale is worded in English. The amounts in cardOf() still get localeName_ as it
// was set.
const AppLocalizations& AiSessionModel::texts() const {
  return lookupAppLocalizations(isSupportedLocale(localeName_) ? localeName_ : QStringLiteral("en"));
}

// When the session has left because the book changed, the page is only asked to close. Sending
// changed as well would make it read a session that is already finished.
void AiSessionModel::follow() {
  if (session_ && session_->leaveIfBookChanged()) {
    emit closeWanted();
    return;
  }
  emit changed();
}

// --- the conversation ---

QString AiSessionModel::bookName() const {
  const AppState* state = VomaScope::state();
  return state ? QString::fromStdString(state->book().name) : QString();
}

// With no app state there is nothing to send with either, so this answers true.
bool AiSessionModel::noModel() const {
  const AppState* state = VomaScope::state();
  return !state || !state->choices().aiSettings().active;
}

// Three kinds get their own short wording here; the others share the labels used for documents.
QString AiSessionModel::kindLabel(BookDocKind kind) const {
  switch (kind) {
    case BookDocKind::expense:
      return texts().pick(QStringLiteral("Expense"), QStringLiteral("Расход"), QStringLiteral("支出"));
    case BookDocKind::income:
      return texts().pick(QStringLiteral("Income"), QStringLiteral("Доход"), QStringLiteral("收入"));
    case BookDocKind::transfer:
      return texts().pick(QStringLiteral("Transfer"), QStringLiteral("Перевод"), QStringLiteral("转账"));
    default:
      return docKindLabel(texts(), kind);
  }
}

// Looks only among the session's own accounts. An id that is not found gives the same empty string
// as no id, and the callers then treat the account as not chosen.
QString AiSessionModel::accountLabel(const std::optional<std::string>& id) const {
  const AppState* state = VomaScope::state();
  if (!state || !session_ || !id) return {};
  for (const Account& account : session_->accounts()) {
    if (account.id == *id) return QString::fromStdString(state->setup().accountTitle(account));
  }
  return {};
}

// Collects the details in a fixed order: category, accounts, note, missing fields. Whatever is
// absent is left out, so a card may read "Food · Cash → Wallet · lunch" or just "lunch". It uses
// session_ without a test and relies on turns() having made it.
QVariantMap AiSessionModel::cardOf(const AiDraft& draft) const {
  const AppState* state = VomaScope::state();
  QStringList parts;
  if (state && draft.categoryId) {
    for (const Category& category : state->categoriesOf(session_->bookId())) {
      if (category.id == *draft.categoryId) parts << QString::fromStdString(category.name);
    }
  }
  const QString from = accountLabel(draft.accountId);
  const QString to = accountLabel(draft.toAccountId);
  // The arrow appears only when both ends are known; a single known account stands alone,
  // whichever end it is.
  if (!from.isEmpty() && !to.isEmpty()) {
    parts << from + QStringLiteral(" → ") + to;
  } else if (!from.isEmpty() || !to.isEmpty()) {
    parts << (from.isEmpty() ? to : from);
  }
  const QString note = QString::fromStdString(draft.note);
  // A note with a line break would spoil the joined one-line details, so it travels in the card's
  // own "note" field. A note is never put in both places.
  const bool multiLine = note.contains(QLatin1Char('\n'));
  if (!note.isEmpty() && !multiLine) parts << note;
  // Missing fields are mentioned only while the draft is open, since a draft that is no longer
  // open cannot be completed from its card.
  const bool open = draft.mark == AiDraftMark::open;
  if (open && !draft.ready()) {
    parts << texts().pick(QStringLiteral("Missing fields"), QStringLiteral("Не хватает полей"),
                          QStringLiteral("还缺字段"));
  }
  const auto& selected = session_->selected();
  // "kindLabel" is translated for reading, while "kind" is the fixed name that does not change
  // with the locale. Only the name's pointer is passed to fromUtf8(), so the name must end in a
  // zero byte.
  return {{"id", QString::fromStdString(draft.id)},
          {"kindLabel", kindLabel(draft.kind)},
          {"kind", QString::fromUtf8(bookDocKindName(draft.kind).data())},
          {"amount", formatPlainMoney(draft.amountCents, localeName_, currencyDecimals(draft.currency)) +
                         QStringLiteral(" ") + QString::fromStdString(draft.currency)},
          {"details", parts.join(QStringLiteral(" · "))},
          {"note", multiLine ? note : QString()},
          {"open", open},
          {"ready", draft.ready()},
          {"selected", std::find(selected.begin(), selected.end(), draft.id) != selected.end()}};
}

// The name is put in after the language is picked, so each translation needs its own %1.
QString AiSessionModel::welcome(const AiTurn& turn) const {
  const QString name = turn.speaker ? aiVendorLabel(texts(), *turn.speaker)
                                    : texts().pick(QStringLiteral("VOMA"), QStringLiteral("VOMA"), QStringLiteral("Voma"));
  return texts().pick(QStringLiteral("I'm %1. Tell me what you'd like to record, and I'll write it up for you."),
                      QStringLiteral("Я %1. Напишите, что хотите записать, и я помогу это оформить."),
                      QStringLiteral("我是%1，把你想记一笔的告诉我，我来帮您记"))
      .arg(name);
}

// A turn with a fixed line is worded here in the current locale, replacing the text it carries.
// Switching the language therefore rewords such turns already on the page.
QVariantMap AiSessionModel::turnOf(const AiTurn& turn) const {
  // Indexed by the number of the turn's kind, so the order must follow AiTurnKind. A kind added
  // there needs its name at the same position here.
  static const char* kKinds[] = {"greet", "user", "reply", "error"};
  QString text = QString::fromStdString(turn.text);
  switch (turn.line) {
    case AiTurnLine::welcome:
      text = welcome(turn);
      break;
    case AiTurnLine::nothingFound:
      text = texts().pick(QStringLiteral("Nothing to record"), QStringLiteral("Нечего записывать"),
                          QStringLiteral("没有认出可以记的账"));
      break;
    case AiTurnLine::cannotOpen:
      text = texts().pick(QStringLiteral("Can't open this file"), QStringLiteral("Не удалось открыть файл"),
                          QStringLiteral("打不开这个文件"));
      break;
    case AiTurnLine::sheetCut:
      text = texts().pick(QStringLiteral("This sheet is too long: only its beginning was read"),
                          QStringLiteral("Таблица слишком длинная: прочитано только начало"),
                          QStringLiteral("表格太长，只读了前面一部分"));
      break;
    case AiTurnLine::none:
      // The text of an error turn is not shown as it is: aiFailureLabel() turns it into words.
      // User and reply turns keep their own text.
      if (turn.kind == AiTurnKind::error) text = aiFailureLabel(texts(), turn.text);
      break;
  }
  QVariantList cards;
  for (const std::string& id : turn.draftIds) {
    // A turn keeps only draft ids, so an id the session no longer knows simply gives no card.
    if (const AiDraft* draft = session_->draft(id)) cards << cardOf(*draft);
  }
  return {{"kind", QString::fromLatin1(kKinds[static_cast<int>(turn.kind)])},
          {"text", text},
          {"fileName", turn.fileName ? QString::fromStdString(*turn.fileName) : QString()},
          {"imageUrl", turn.imageBytes ? dataUrl(*turn.imageBytes) : QString()},
          {"cards", cards}};
}

QVariantList AiSessionModel::turns() const {
  QVariantList rows;
  if (!session_) return rows;
  for (const AiTurn& turn : session_->turns()) rows << turnOf(turn);
  return rows;
}

// --- pins ---

QString AiSessionModel::kindChip() const {
  if (session_ && session_->pinKind()) return kindLabel(*session_->pinKind());
  return texts().pick(QStringLiteral("Type"), QStringLiteral("Тип"), QStringLiteral("记账类型"));
}

// A pinned category that the book no longer lists shows the general word, although the pin itself
// is still set and categoryPinned() stays true.
QString AiSessionModel::categoryChip() const {
  const AppState* state = VomaScope::state();
  if (state && session_ && session_->pinCategoryId()) {
    for (const Category& category : state->categoriesOf(session_->bookId())) {
      if (category.id == *session_->pinCategoryId()) return QString::fromStdString(category.name);
    }
  }
  return texts().pick(QStringLiteral("Category"), QStringLiteral("Категория"), QStringLiteral("分类"));
}

// An empty title covers no session, no pin and an account that is not found; all three show the
// general word.
QString AiSessionModel::accountChip() const {
  const QString title = session_ ? accountLabel(session_->pinAccountId()) : QString();
  return title.isEmpty() ? texts().pick(QStringLiteral("Account"), QStringLiteral("Счёт"), QStringLiteral("账户")) : title;
}

// With no kind pinned the category stays usable. categoryKinds() and pinCategory() both ask here,
// so the picker and the pin follow the same rule.
bool AiSessionModel::categoryInert() const {
  if (!session_ || !session_->pinKind()) return false;
  const BookDocKind kind = *session_->pinKind();
  return kind == BookDocKind::transfer || kind == BookDocKind::advance || kind == BookDocKind::collect;
}

QVariantList AiSessionModel::kindRows() const {
  QVariantList rows;
  const AppState* state = VomaScope::state();
  if (!state || !session_) return rows;
  // The rows appear in the order of this list, less the kinds that the document desk says cannot
  // be applied.
  for (BookDocKind kind : {BookDocKind::expense, BookDocKind::income, BookDocKind::transfer, BookDocKind::advance,
                           BookDocKind::payment, BookDocKind::collect, BookDocKind::reimburse}) {
    if (!state->docDesk().canApply(kind)) continue;
    rows << QVariantMap{{"value", QString::fromUtf8(bookDocKindName(kind).data())},
                        {"label", kindLabel(kind)},
                        {"current", session_->pinKind() == kind}};
  }
  return rows;
}

QStringList AiSessionModel::categoryKinds() const {
  QStringList kinds;
  if (!session_ || categoryInert()) return kinds;
  const std::optional<BookDocKind> pinned = session_->pinKind();
  // With no pinned kind both flows pass. With one, only the flow that txTypeOfDoc() gives for it
  // stays, so a category of the opposite flow is not offered.
  for (const TxType flow : {TxType::expense, TxType::income}) {
    if (!pinned || txTypeOfDoc(*pinned) == flow) kinds << QString::fromUtf8(txTypeName(flow).data());
  }
  return kinds;
}

QStringList AiSessionModel::accountIds() const {
  QStringList ids;
  if (!session_) return ids;
  std::vector<Account> candidates = session_->accounts();
  // A collection narrows the choice to receivable accounts. If there are none the full list is
  // kept, so that the picker does not come up empty.
  if (session_->pinKind() == BookDocKind::collect) {
    std::vector<Account> receivable;
    for (const Account& account : candidates) {
      if (account.type == AccountType::receivable) receivable.push_back(account);
    }
    if (!receivable.empty()) candidates = std::move(receivable);
  }
  for (const Account& account : candidates) ids << QString::fromStdString(account.id);
  return ids;
}

// An empty string stands for no pin, the same convention that idOrNone() reads on the way back.
QString AiSessionModel::pinnedCategoryId() const {
  return session_ ? QString::fromStdString(session_->pinCategoryId().value_or(std::string())) : QString();
}

QString AiSessionModel::pinnedAccountId() const {
  return session_ ? QString::fromStdString(session_->pinAccountId().value_or(std::string())) : QString();
}

// The position in the name table is used as the enum's value, so the table must follow the order
// of BookDocKind. An unknown name matches nothing and leaves the pin as it was.
void AiSessionModel::pinKind(const QString& kind) {
  const std::string name = kind.toStdString();
  for (std::size_t i = 0; session_ && i < kBookDocKindNames.size(); ++i) {
    if (kBookDocKindNames[i] == name) session_->pinKind(static_cast<BookDocKind>(i));
  }
}

// Works as a switch: with "c-1" pinned, choosing "c-1" again clears the pin and choosing "c-2"
// replaces it. While the pinned kind takes no category the call is ignored.
void AiSessionModel::pinCategory(const QString& id) {
  if (!session_ || categoryInert()) return;
  session_->pinCategory(session_->pinCategoryId() == id.toStdString() ? std::nullopt : idOrNone(id));
}

void AiSessionModel::pinAccount(const QString& id) {
  if (!session_) return;
  session_->pinAccount(session_->pinAccountId() == id.toStdString() ? std::nullopt : idOrNone(id));
}

// A name other than these three does nothing. Unlike pinCategory(), clearing the category also
// works while the category is inert.
void AiSessionModel::clearPin(const QString& which) {
  if (!session_) return;
  if (which == QStringLiteral("kind")) session_->pinKind(std::nullopt);
  if (which == QStringLiteral("category")) session_->pinCategory(std::nullopt);
  if (which == QStringLiteral("account")) session_->pinAccount(std::nullopt);
}

// --- the held file ---

QString AiSessionModel::heldName() const {
  return session_ && session_->held() ? QString::fromStdString(session_->held()->name) : QString();
}

// Only a file whose name marks it as a picture gets a preview; for the others the page has just
// the name.
QString AiSessionModel::heldImageUrl() const {
  if (!session_ || !session_->held() || !aiImageFile(session_->held()->name)) return {};
  return dataUrl(session_->held()->bytes);
}

// The second argument of the notice lets the page tell a failure from the "info" notices.
void AiSessionModel::fail(const QString& en, const QString& ru, const QString& zh) {
  emit notice(texts().pick(en, ru, zh), QStringLiteral("failure"));
}

// Reads the file off the main thread, shrinks a picture if needed and hands the result to the
// session. One pick runs at a time, and none starts while a message is being sent.
void AiSessionModel::pickFile(const QString& path, bool photo) {
  if (!session_ || picking_ || session_->sending()) return;
  const QUrl url(path);
  const QString local = url.isLocalFile() ? url.toLocalFile() : path;
  const QString name = QFileInfo(local).fileName().trimmed();
  if (!allowedFile(name)) {
    fail(QStringLiteral("Only images, PDF, Word, spreadsheets, and text"),
         QStringLiteral("Только изображения, PDF, Word, таблицы и текст"), QStringLiteral("只支持图片、PDF、Word、表格和文本"));
    return;
  }
  // Raised before the task starts, so a second pick, a send or a shared file arriving during the
  // read is turned away.
  picking_ = true;
  emit changed();
  // The task goes on after this call returns. The QPointer becomes null when the model is deleted,
  // so it has to be tested after each wait, before any member is used.
  QPointer<AiSessionModel> self(this);
  QThreadPool* pool = &files_;
  Pending::start([self, pool, local, name, photo]() -> QCoro::Task<> {
    // Futures and tasks are built apart from the co_await: GCC 12 destroys
    // temporaries inside it twice.
    QFuture<QByteArray> reading = QtConcurrent::run(pool, [local]() -> QByteArray {
      QFile file(local);
      if (!file.open(QIODevice::ReadOnly)) return {};
      return file.readAll();
    });
    const QByteArray bytes = co_await reading;
    if (!self) co_return;
    // Each way out that still has a model must run this, or picking_ would stay set and block
    // picking and sending for good.
    const auto done = [&] {
      self->picking_ = false;
      emit self->changed();
    };
    // The reading job answers with an empty array when the file cannot be opened, so an empty file
    // is reported in the same way.
    if (bytes.isEmpty()) {
      done();
      self->fail(QStringLiteral("Can't open this file"), QStringLiteral("Не удалось открыть файл"), QStringLiteral("打不开这个文件"));
      co_return;
    }
    // A picture of exactly 25165824 bytes still goes on and one byte more is refused. Other files
    // skip this test and meet only the limit in hold().
    if (aiImageFile(name.toStdString()) && bytes.size() > kPhotoReadLimit) {
      done();
      self->fail(QStringLiteral("File is too large"), QStringLiteral("Файл слишком большой"), QStringLiteral("文件太大"));
      co_return;
    }
    // A photo whose name is not recognised as a picture is fitted under a picture name. If the
    // fitting changes nothing, the file is still held under its own name.
    const QString fitAs = photo && !aiImageFile(name.toStdString()) ? QStringLiteral("photo.jpg") : name;
    QFuture<FittedImage> fitting = fitReceiptImage(bytes, fitAs);
    const FittedImage fitted = co_await fitting;
    if (!self) co_return;
    done();
    if (!self->session_) co_return;
    // Name and bytes are chosen by the same flag, so a converted picture is never held under the
    // name of the old format.
    const QString heldAs = fitted.changed ? fitted.name : name;
    const QByteArray heldBytes = fitted.changed ? fitted.bytes : bytes;
    if (self->session_->hold(heldAs.toStdString(), heldBytes.toStdString()) == AiHoldAnswer::tooLarge) {
      self->fail(QStringLiteral("File is too large"), QStringLiteral("Файл слишком большой"), QStringLiteral("文件太大"));
    }
  });
}

void AiSessionModel::removeHeld() {
  if (session_) session_->dropHeld();
}

void AiSessionModel::keptNotice() {
  emit notice(texts().pick(QStringLiteral("Attachments kept. Continue when ready."),
                           QStringLiteral("Вложения сохранены. Можно продолжить позже."),
                           QStringLiteral("附件已保留，可稍后继续处理")),
              QStringLiteral("info"));
}

// The answer also steers takeShare(), which acknowledges a piece only on "taken". Both other
// answers come with a notice, except when there is no session to receive anything.
QString AiSessionModel::acceptFile(const QString& name, const QByteArray& bytes) {
  if (!session_) return QStringLiteral("kept");
  // The pick in progress will fill the composer when it ends, so a second file now would compete
  // for the same place.
  if (picking_) {
    keptNotice();
    return QStringLiteral("kept");
  }
  switch (session_->acceptFile(name.toStdString(), bytes.toStdString())) {
    case AiIntake::taken:
      return QStringLiteral("taken");
    case AiIntake::tooLarge:
      fail(QStringLiteral("File is too large"), QStringLiteral("Файл слишком большой"), QStringLiteral("文件太大"));
      return QStringLiteral("tooLarge");
    case AiIntake::kept:
      break;
  }
  keptNotice();
  return QStringLiteral("kept");
}

// --- files from outside ---

std::string AiSessionModel::shareBookId() const {
  return session_ && !session_->closed() ? session_->bookId() : std::string();
}

// Only the first piece is taken; the others stay queued for a later turn. A file
// that cannot be read goes back to the intake as a failure.
QCoro::Task<std::set<std::string>> AiSessionModel::takeShare(std::vector<ShareItem> pieces) {
  // An empty set tells the caller that no piece was taken.
  if (pieces.empty() || !session_ || session_->closed()) co_return {};
  // Tested before the read, so a file that has to wait is not loaded for nothing.
  if (picking_ || session_->sending() || session_->held()) {
    keptNotice();
    co_return {};
  }
  const ShareItem piece = pieces.front();
  QPointer<AiSessionModel> self(this);
  QFuture<std::optional<QByteArray>> reading =
      QtConcurrent::run(&files_, [path = piece.path] { return readWhole(path); });
  const std::optional<QByteArray> bytes = co_await reading;
  // The read gave the user time to close the page or the session. The pointer is tested first
  // because session_ belongs to the model. A pick begun meanwhile is caught by acceptFile() below.
  if (!self || !session_ || session_->closed()) co_return {};
  if (!bytes) throw std::runtime_error("an incoming file could not be read");
  if (acceptFile(QString::fromStdString(piece.name), *bytes) != QLatin1String("taken")) co_return {};
  // Remembered so that letGoOfShares() can release the path when the page stops receiving.
  takenPaths_.push_back(piece.path);
  // Shrinking runs as a task of its own: the original is already held, and the acknowledgement
  // need not wait for the smaller copy.
  Pending::start([self, piece, held = bytes->toStdString()]() -> QCoro::Task<> {
    if (!self) co_return;
    QCoro::Task<> shrinking = self->shrinkTaken(piece, held);
    co_await std::move(shrinking);
  });
  co_return {piece.ackKey()};
}

// A smaller copy of a taken picture takes its place, unless the user has removed
// or replaced the file meanwhile.
QCoro::Task<> AiSessionModel::shrinkTaken(ShareItem piece, std::string bytes) {
  QPointer<AiSessionModel> self(this);
  QFuture<std::optional<SharedFile>> shrinking = shrinkSharedImage(piece);
  const std::optional<ShareItem> smaller = co_await shrinking;
  if (!smaller) co_return;
  // Compares the full bytes with those taken at first, so a file put in its place counts as a
  // replacement even under the same name.
  const auto stillTaken = [&] { return self && session_ && session_->held() && session_->held()->bytes == bytes; };
  // The smaller copy already lies on disk. The job below deletes it on the normal path, so this
  // early exit has to do so itself.
  if (!stillTaken()) {
    QFile::remove(QString::fromStdString(smaller->path));
    co_return;
  }
  // Reading and deleting share one job, so the file goes whether or not the read succeeded and
  // even if the model disappears meanwhile.
  QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(&files_, [path = smaller->path] {
    std::optional<QByteArray> read = readWhole(path);
    QFile::remove(QString::fromStdString(path));  // held in memory from here on
    return read;
  });
  const std::optional<QByteArray> copy = co_await reading;
  // Asked again after the second wait; otherwise the copy could overwrite a file the user chose
  // during the read.
  if (copy && stillTaken()) session_->hold(smaller->name, copy->toStdString());
}

// Both close() and the destructor come here, and the flag turns the second call into nothing. It
// is raised only along with a session, so a model without one leaves the share targets alone.
void AiSessionModel::letGoOfShares() {
  if (!receiving_) return;
  receiving_ = false;
  ShareTargets& targets = ShareTargets::instance();
  if (targets.release && !takenPaths_.empty()) targets.release(takenPaths_);
  takenPaths_.clear();
  targets.withdraw(this);
}

// --- sending and drafts ---

void AiSessionModel::send(const QString& text) {
  // Refused during a pick, so a message cannot leave without the file the user has just chosen.
  if (!session_ || picking_) return;
  QPointer<AiSessionModel> self(this);
  AiSession* session = session_.get();
  const std::string typed = text.toStdString();
  Pending::start([self, session, typed]() -> QCoro::Task<> {
    QCoro::Task<AiSendStart> sending = session->send(typed);
    const AiSendStart start = co_await std::move(sending);
    // Only a missing model gets a notice here; other answers pass silently.
    if (self && start == AiSendStart::noModel) {
      self->fail(QStringLiteral("No model is ready"), QStringLiteral("Нет готовой модели"), QStringLiteral("还没有可用的模型"));
    }
  });
}

void AiSessionModel::cancelSend() {
  if (session_) session_->cancelSend();
}

// Only open drafts react. While selecting, a tap switches the draft's selection and answers with
// an empty string, so no sheet opens.
QString AiSessionModel::tapDraft(const QString& id) {
  if (!session_) return {};
  const AiDraft* draft = session_->draft(id.toStdString());
  if (!draft || draft->mark != AiDraftMark::open) return {};
  if (session_->selecting()) {
    session_->toggleSelected(draft->id);
    return {};
  }
  return QStringLiteral("detail");
}

void AiSessionModel::pressDraft(const QString& id) {
  if (session_) session_->startSelecting(id.toStdString());
}

void AiSessionModel::exitSelecting() {
  if (session_) session_->exitSelecting();
}

// The id is copied into the task, which may run on after the caller's string is gone. Only a
// currency mismatch is explained to the user.
void AiSessionModel::confirm(const QString& id) {
  if (!session_) return;
  QPointer<AiSessionModel> self(this);
  AiSession* session = session_.get();
  const std::string draftId = id.toStdString();
  Pending::start([self, session, draftId]() -> QCoro::Task<> {
    QCoro::Task<AiConfirmAnswer> confirming = session->confirmOne(draftId);
    const AiConfirmAnswer answer = co_await std::move(confirming);
    if (self && answer == AiConfirmAnswer::currencyMismatch) {
      self->fail(QStringLiteral("The amount's currency doesn't match the account. Pick an account in that currency"),
                 QStringLiteral("Валюта суммы не совпадает со счётом. Выберите счёт в этой валюте"),
                 QStringLiteral("金额币种和账户币种不一致，请选对应币种的账户"));
    }
  });
}

void AiSessionModel::confirmSelected() {
  if (!session_) return;
  QPointer<AiSessionModel> self(this);
  AiSession* session = session_.get();
  Pending::start([self, session]() -> QCoro::Task<> {
    const AiBatchSummary summary = co_await session->confirmSelected();
    // A closed session has no page left to read the result, so the summary is dropped.
    if (!self || session->closed()) co_return;
    // The first arg() fills %1 and the second %2: three recorded and one left gives "Recorded 3, 1
    // still open".
    emit self->notice(self->texts()
                          .pick(QStringLiteral("Recorded %1, %2 still open"), QStringLiteral("Записано %1, ещё %2"),
                                QStringLiteral("记上 %1 笔，还剩 %2 笔"))
                          .arg(summary.recorded)
                          .arg(summary.left),
                      QStringLiteral("info"));
  });
}

// Leaves the sheet untouched when the draft is not found. The page passes the same id to
// sheetClosed() afterwards, which ties the recorded entry to its draft.
void AiSessionModel::seedSheet(ComposeSheet* sheet, const QString& id) {
  if (!sheet || !session_) return;
  if (const AiDraft* draft = session_->draft(id.toStdString())) sheet->openSeed(*draft);
}

void AiSessionModel::sheetClosed(ComposeSheet* sheet, const QString& id) {
  // A sheet without a post mark has recorded nothing, so the draft keeps its state and can be
  // opened again.
  if (!sheet || !session_ || !sheet->postMark()) return;
  session_->markRecorded(id.toStdString(), *sheet->postMark());
}

// The session object is kept until the model is destroyed, so tasks still under way can ask it
// whether it is closed.
void AiSessionModel::close() {
  if (session_) session_->close();
  letGoOfShares();
}

}  // namespace voma
