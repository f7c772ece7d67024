#include "features/shell/share_intake.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>
#include <system_error>
#include <utility>
#include <filesystem>

#include "domain/common/state_error.h"
#include "domain/platform/private_share_copy.h"
#include "state/incoming/share_targets.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "state/catalog/book_opening.h"
#include "state/incoming/share_inbox.h"
#include "state/incoming/share_rules.h"
#include "state/incoming/share_staging.h"
#include "state/members/book_members.h"
#include "state/owned_task.h"
#include "state/user_choices.h"

namespace voma {
namespace {

bool servingHeld(const AppState& state) { return shareHeld(state.core(), state.catalog(), state.appLock()); }

std::filesystem::path& queueFolderForTests() {
  static std::filesystem::path folder;
  return folder;
}

std::filesystem::path queueFolder() {
  if (!queueFolderForTests().empty()) return queueFolderForTests();
  if (AppState* state = VomaScope::state(); state && state->store()) {
    return state->store()->paths().appSupportDir / "incoming-shares";
  }
  return std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()) /
         "incoming-shares";
}

ShareIntake*& activeIntake() {
  static ShareIntake* intake = nullptr;
  return intake;
}

bool bookExists(const AppState& state, const std::string& bookId) {
  return std::any_of(state.books.begin(), state.books.end(), [&](const Book& book) { return book.id == bookId; });
}

}  // namespace

ShareIntake::ShareIntake(QObject* parent) : QObject(parent) {
  ShareInbox& inbox = ShareInbox::instance();
  connect(&inbox, &ShareInbox::pendingCountChanged, this, &ShareIntake::pendingCountChanged);
  connect(&inbox, &ShareInbox::receivingChanged, this, &ShareIntake::receivingChanged);
  VomaScope::onSwitch(this, [this] {
    if (AppState* state = VomaScope::state()) connect(state, &AppState::changed, this, &ShareIntake::queueChanged, Qt::UniqueConnection);
    queueChanged();
  });
  if (AppState* state = VomaScope::state()) connect(state, &AppState::changed, this, &ShareIntake::queueChanged, Qt::UniqueConnection);
}

ShareIntake::~ShareIntake() {
  lifetime_.end();
  if (activeIntake() == this) activeIntake() = nullptr;
  ShareTargets& targets = ShareTargets::instance();
  targets.notify = nullptr;
  targets.keepForLater = nullptr;
  targets.release = nullptr;
  if (init_) ShareInbox::instance().stop();
}

void ShareIntake::setQueueFolderForTests(std::filesystem::path folder) { queueFolderForTests() = std::move(folder); }

int ShareIntake::pendingCount() const { return ShareInbox::instance().pendingCount(); }
bool ShareIntake::receiving() const { return ShareInbox::instance().receiving(); }

void ShareIntake::start() {
  if (init_) return;
  activeIntake() = this;
  ShareTargets& targets = ShareTargets::instance();
  targets.notify = [this] { schedule(); };
  targets.keepForLater = [this](std::vector<ShareItem> pieces, std::string bookId) {
    return keepForLater(std::move(pieces), std::move(bookId));
  };
  targets.release = [this](std::vector<std::string> paths) { release(std::move(paths)); };
  init_ = startOwned(lifetime_.watch(), [this]() -> QCoro::Task<> { co_await init(); });
  // Back in the foreground: the host may hold files that came meanwhile.
  if (qGuiApp) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState now) {
      if (now != Qt::ApplicationActive) return;
      startOwned(lifetime_.watch(), [] { return ShareInbox::instance().poll(); });
      schedule();
    });
  }
  ShareInbox::instance().listen([this](QStringList paths) { onPaths(std::move(paths)); }, [this] { shareError(); });
}

QCoro::Task<> ShareIntake::init() {
  if (settingUp_) co_return;
  settingUp_ = true;
  const LifeWatch alive = lifetime_.watch();
  auto queue = std::make_unique<ShareQueue>(queueFolder());
  try {
    co_await queue->load();
    alive.check();
    queue_ = std::move(queue);
    connect(queue_.get(), &ShareQueue::changed, this, &ShareIntake::queueChanged);
    queueChanged();
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    shareError();
  }
  settingUp_ = false;
}

void ShareIntake::onPaths(QStringList paths) {
  startOwned(lifetime_.watch(), [this, paths]() -> QCoro::Task<> {
    const Pending step = paths_.enqueue([this, paths]() -> QCoro::Task<> { co_await deliver(paths); });
    co_await step;
  });
}

// One listing from the host: queued, then acknowledged so that the host deletes
// its copies. A listing that arrives twice finds its sources known and copies
// nothing the second time.
QCoro::Task<> ShareIntake::deliver(QStringList paths) {
  const LifeWatch alive = lifetime_.watch();
  try {
    if (init_) co_await init_->settled();
    alive.check();
    AppState* state = VomaScope::state();
    if (!queue_ || !state) co_return;  // the host keeps its files and offers them again
    const std::map<QString, QString> aims = co_await ShareInbox::instance().selectedBooks(paths);
    alive.check();
    std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>> groups;
    std::set<QString> distinct;
    for (const QString& path : paths) {
      distinct.insert(path);
      std::optional<std::string> book;
      if (const auto aim = aims.find(path); aim != aims.end()) {
        const std::string id = aim->second.toStdString();
        if (bookExists(*state, id) && shareCanWrite(state->core(), state->members(), id)) book = id;
      }
      auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& each) { return each.first == book; });
      if (group == groups.end()) group = groups.insert(groups.end(), {book, {}});
      group->second.push_back(path.toStdString());
    }
    QStringList taken;
    for (const auto& [book, group] : groups) {
      const std::optional<std::string> target =
          book ? book : (state->currentBookId.empty() ? std::nullopt : std::optional(state->currentBookId));
      const std::vector<std::string> took = co_await queue_->receive(group, target, false);
      alive.check();
      for (const std::string& source : took) taken.push_back(QString::fromStdString(source));
    }
    co_await ShareInbox::instance().acknowledge(taken);
    alive.check();
    if (static_cast<std::size_t>(taken.size()) < distinct.size()) shareError();
    setPaused(false);
    schedule();
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    shareError();
  }
}

void ShareIntake::schedule() {
  if (scheduled_ || paused_ || busy_ || !queue_ || !queue_->first()) return;
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    scheduled_ = false;
    startOwned(lifetime_.watch(), [this]() -> QCoro::Task<> { co_await drain(); });
  });
}

void ShareIntake::retry() {
  if (busy_ || settingUp_) return;
  startOwned(lifetime_.watch(), [this]() -> QCoro::Task<> { co_await retryNow(); });
}

// The current book's files go to the pending-files dialog; with none here,
// serving goes on, so that files kept for another book reach it.
QCoro::Task<> ShareIntake::retryNow() {
  const LifeWatch alive = lifetime_.watch();
  if (!queue_) {
    co_await init();
    alive.check();
    if (!queue_) co_return;
  }
  if (itemsForCurrentBook().empty()) {
    resume();
    co_return;
  }
  setPaused(true);  // while the dialog is open nothing is handed out behind it
  emit pendingDialogWanted();
}

void ShareIntake::resume() {
  setPaused(false);
  ShareInbox::instance().setPendingCount(pendingCount());
  startOwned(lifetime_.watch(), [] { return ShareInbox::instance().poll(); });
  schedule();
}

QCoro::Task<> ShareIntake::drain() {
  AppState* state = VomaScope::state();
  if (busy_ || paused_ || !queue_ || !queue_->first() || !state || servingHeld(*state)) co_return;
  const LifeWatch alive = lifetime_.watch();
  busy_ = true;
  bool again = false;
  try {
    again = co_await serve(*state, queue_->first());
    alive.check();
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    pause(QStringLiteral("retry"));
  }
  busy_ = false;
  // One batch per turn until the queue is empty or serving pauses; a drain that
  // waits for a book or an editor is asked again by their notifications.
  if (again && !paused_ && VomaScope::state() && !servingHeld(*VomaScope::state())) schedule();
}

// Serves the first batch, or pauses with the reason; true when the queue moved on.
QCoro::Task<bool> ShareIntake::serve(AppState& state, ShareQueue::Batch batch) {
  const LifeWatch alive = lifetime_.watch();
  const std::vector<std::string> writable = shareWritableBooks(state.core(), state.members());
  if (writable.empty()) {
    pause(state.books.empty() ? QStringLiteral("noLedgers") : QStringLiteral("viewers"));
    co_return false;
  }
  std::string book;
  if (!batch->chooseBook && batch->bookId &&
      std::find(writable.begin(), writable.end(), *batch->bookId) != writable.end()) {
    book = *batch->bookId;
  } else if (writable.size() == 1) {
    book = writable.front();
    co_await queue_->selectBook(batch, book);
    alive.check();
  } else {
    askForBook(batch, writable);
    co_return false;
  }

  ShareTargets& targets = ShareTargets::instance();
  if (book != state.currentBookId) {
    if (!targets.compose && !targets.ai) {
      state.opening().requestBook(book);  // served again once it has opened
    } else {
      // An editor of this book is open: it steps back (asking first when it
      // holds anything), and the files wait until the user goes on.
      (targets.compose ? targets.compose : targets.ai)->stepBack();
      pause(QStringLiteral("retained"));
    }
    co_return false;
  }
  if (servingHeld(state) || !state.members().canWrite()) co_return false;

  const ShareBatch staged = co_await stageSharePaths(batch->paths, batch->names);
  alive.check();
  if (staged.tooLarge || staged.unreadable) pause(staged.tooLarge ? QStringLiteral("tooLarge") : QStringLiteral("unreadable"));
  if (state.currentBookId != book || servingHeld(state) || !state.members().canWrite()) co_return false;
  if (staged.pieces.empty()) {
    // Nothing here can be attached: the user discards the batch or leaves it for later.
    emptied_ = batch;
    emit emptyBatchWanted(staged.tooLarge ? QStringLiteral("tooLarge") : QStringLiteral("unreadable"));
    co_return false;
  }

  // Without an AI session in this program, a batch meant for it goes to the entry sheet.
  const std::string editor = batch->editor == std::optional<std::string>("ai") && !targets.aiAvailable()
                                 ? std::string()
                                 : batch->editor.value_or(std::string());
  ShareReceiver* receiver = nullptr;
  if (editor != "ai" && targets.compose && targets.compose->shareBookId() == book) {
    receiver = targets.compose;
  } else if (editor != "compose" && targets.ai && targets.ai->shareBookId() == book) {
    receiver = targets.ai;
  }
  if (receiver) {
    editorOpened_.clear();
    editorSeen_ = false;
    // Called apart from the co_await, where its by-value pieces would be destroyed twice.
    QCoro::Task<std::set<std::string>> taking = receiver->takeShare(staged.pieces);
    const std::set<std::string> taken = co_await std::move(taking);
    alive.check();
    if (!taken.empty()) {
      co_await queue_->acknowledge(batch, taken);
      alive.check();
    }
    if (queue_->first()) setPaused(true);
    co_return true;
  }
  if (!editorOpened_.empty() && (editor.empty() || editor == editorOpened_)) {
    if (editorOpened_ == "ai" ? targets.ai : targets.compose) {
      editorSeen_ = true;  // it knows its book once it has opened, and asks again
    } else if (editorSeen_) {
      // The editor the shell opened has closed: what is left waits for the user.
      editorOpened_.clear();
      editorSeen_ = false;
      setPaused(true);
    }
    co_return false;
  }
  if (targets.compose || targets.ai) {
    pause(QStringLiteral("retained"));  // an editor of another kind or book is open
    co_return false;
  }
  if (state.accountsOf(book).empty()) {
    pause(QStringLiteral("noAccounts"));
    co_return false;
  }
  const bool ai = editor == "ai" || (editor.empty() && targets.aiAvailable() && state.choices().aiSettings().enabled);
  editorOpened_ = ai ? "ai" : "compose";
  editorSeen_ = false;
  if (ai) {
    targets.openAi();
  } else {
    emit editorWanted();
  }
  // The editor registers itself on its way up; look again after this turn.
  QTimer::singleShot(0, this, [this] { schedule(); });
  co_return false;
}

// Several books could take the batch: serving waits, paused, for the user's choice.
void ShareIntake::askForBook(ShareQueue::Batch batch, const std::vector<std::string>& books) {
  choosing_ = std::move(batch);
  setPaused(true);
  QStringList ids;
  for (const std::string& id : books) ids.push_back(QString::fromStdString(id));
  emit bookChoiceWanted(ids);
}

void ShareIntake::answerBookChoice(const QString& answer) {
  const ShareQueue::Batch batch = std::exchange(choosing_, nullptr);
  AppState* state = VomaScope::state();
  if (!batch || !queue_ || !state) return;
  const std::vector<std::string> writable = shareWritableBooks(state->core(), state->members());
  const bool discard = answer == QLatin1String("#discard");
  const std::string book = answer.toStdString();
  if (!discard && std::find(writable.begin(), writable.end(), book) == writable.end()) {
    emit notice(QStringLiteral("retained"));  // "Later": the batch waits, and so does serving
    return;
  }
  goOnAfter([this, batch, discard, book]() -> QCoro::Task<> {
    if (discard) {
      co_await queue_->discard(batch);
    } else {
      co_await queue_->selectBook(batch, book);
    }
  });
}

void ShareIntake::answerEmptyBatch(bool discard) {
  const ShareQueue::Batch batch = std::exchange(emptied_, nullptr);
  if (!discard || !batch || !queue_) return;  // "Later": it waits, and so does serving
  goOnAfter([this, batch]() -> QCoro::Task<> { co_await queue_->discard(batch); });
}

// The user settled what held serving up: the queue changes, then serving goes
// on; a failure shows the retry notice and serving stays paused.
void ShareIntake::goOnAfter(std::function<QCoro::Task<>()> change) {
  startOwned(lifetime_.watch(), [this, change]() -> QCoro::Task<> {
    const LifeWatch alive = lifetime_.watch();
    try {
      co_await change();
      alive.check();
      setPaused(false);
      schedule();
    } catch (const OwnerGone&) {
      throw;
    } catch (...) {
      shareError();
    }
  });
}

ShareIntake* ShareIntake::active() { return activeIntake(); }

bool ShareIntake::offersAi() const {
  const AppState* state = VomaScope::state();
  return state && ShareTargets::instance().aiAvailable() && state->choices().aiSettings().enabled &&
         state->members().canWrite();
}

std::vector<ShareQueue::Batch> ShareIntake::itemsForCurrentBook() const {
  std::vector<ShareQueue::Batch> items;
  const AppState* state = VomaScope::state();
  if (!queue_ || !state) return items;
  for (const ShareQueue::Batch& batch : queue_->items()) {
    if (!batch->bookId || *batch->bookId == state->currentBookId) items.push_back(batch);
  }
  return items;
}

void ShareIntake::continueWith(const QStringList& paths, const QString& editor) {
  AppState* state = VomaScope::state();
  if (!queue_ || !state || !shareCanWrite(state->core(), state->members(), state->currentBookId)) return;
  std::set<std::string> held;
  for (const ShareQueue::Batch& batch : itemsForCurrentBook()) held.insert(batch->paths.begin(), batch->paths.end());
  std::set<std::string> chosen;
  for (const QString& path : paths) {
    if (held.contains(path.toStdString())) chosen.insert(path.toStdString());
  }
  if (chosen.empty()) return;
  const std::string book = state->currentBookId;
  goOnAfter([this, chosen, book, editor]() -> QCoro::Task<> {
    const LifeWatch alive = lifetime_.watch();
    co_await queue_->prepareSelection(chosen, book, editor.toStdString());
    alive.check();
    startOwned(alive, [] { return ShareInbox::instance().poll(); });
  });
}

void ShareIntake::pause(const QString& word) {
  setPaused(true);
  if (!word.isEmpty()) emit notice(word);
}

void ShareIntake::setPaused(bool on) {
  if (paused_ == on) return;
  paused_ = on;
  emit pausedChanged();
}

void ShareIntake::queueChanged() {
  AppState* state = VomaScope::state();
  if (!queue_ || !state) return;
  int count = 0;
  for (const ShareQueue::Batch& batch : itemsForCurrentBook()) count += static_cast<int>(batch->paths.size());
  ShareInbox::instance().setPendingCount(count);
  schedule();
}

void ShareIntake::shareError() {
  QTimer::singleShot(0, this, [this] { emit notice(QStringLiteral("retry")); });
}

QCoro::Task<> ShareIntake::keepForLater(std::vector<ShareItem> pieces, std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  if (init_) co_await init_->settled();
  alive.check();
  if (!queue_) throw StateError("Incoming queue unavailable");
  std::vector<std::string> paths;
  std::map<std::string, std::string> names;
  for (const ShareItem& piece : pieces) {
    paths.push_back(piece.path);
    names[piece.path] = piece.name;
  }
  co_await queue_->receive(paths, bookId, false, names);
  alive.check();
  setPaused(true);
}

// An editor is done with its staged files: queue copies no batch lists and the
// smaller private copies of pictures go, whether the entry was saved or not.
void ShareIntake::release(std::vector<std::string> paths) {
  for (const std::string& path : paths) {
    std::error_code ignored;
    if (isShareCopy(path)) std::filesystem::remove(path, ignored);
  }
  if (queue_) startOwned(lifetime_.watch(), [this, paths] { return queue_->releaseFiles(paths); });
}

}  // namespace voma
