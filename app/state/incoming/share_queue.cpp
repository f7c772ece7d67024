/*
 * Keeps the queue of incoming files: receive copies sources into the queue folder and lists them
 * as a batch, and the other operations regroup, retarget or drop what is listed. A change to the
 * listing runs as a step of chain_, edits the batches in memory, then saves through saveOrUndo,
 * which emits changed on success and runs the step's undo on failure. Functions ending in Now are
 * called from inside such a step and so do not enqueue again. Reading, copying, writing and
 * deleting files happen on worker threads, which get copies of the data they need.
 */
#include "state/incoming/share_queue.h"

#include <QCoro/QCoroFuture>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <regex>
#include <system_error>

#include "domain/common/clock.h"

namespace voma {
namespace {

namespace fs = std::filesystem;

// Digits are put in front from the lowest up: 71 gives "z" (35), then "1", so "1z". The do-while
// makes 0 come out as "0" and not as empty text.
std::string base36(std::uint32_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36]);
    value /= 36;
  } while (value != 0);
  return digits;
}

std::int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The host names its inbox copies with a unique lead (a UUID, or a clock reading
// and a counter); the user knows the file by the rest.
std::string shownName(const std::string& source) {
  static const std::regex lead(
      "^(?:[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}-|[0-9]{10,}-[0-9]+-)");
  // "1234567890-3-receipt.jpg" shows as "receipt.jpg"; a name without such a lead is unchanged.
  return std::regex_replace(lastPathSegment(source), lead, "", std::regex_constants::format_first_only);
}

void removeQuietly(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
}

struct Copied {
  std::vector<std::pair<std::string, std::string>> copies;  // source, queue copy
  std::vector<std::string> missing;
};

// Worker: copies each source into the folder; on a failure removes what it made.
Copied copyIntoQueue(const fs::path& folder, const std::string& id, const std::vector<std::string>& sources) {
  Copied result;
  try {
    for (const std::string& source : sources) {
      std::error_code code;
      if (!fs::is_regular_file(source, code)) {
        result.missing.push_back(source);
        continue;
      }
      // The running index separates sources of one file name: "a/r.jpg" and "b/r.jpg" become
      // id-0-r.jpg and id-1-r.jpg. Should the target exist already, copy_options::none makes the
      // copy throw instead of overwriting.
      const fs::path copy = folder / (id + "-" + std::to_string(result.copies.size()) + "-" + lastPathSegment(source));
      fs::copy_file(source, copy, fs::copy_options::none);
      // Recorded before the permission change, so a failure there also removes this copy.
      result.copies.emplace_back(source, copy.string());
      // The copy keeps the source's mode: only this user reads what waits here.
      fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    }
  } catch (...) {
    std::vector<std::string> made;
    for (const auto& [source, copy] : result.copies) made.push_back(copy);
    removeQuietly(made);
    throw;
  }
  return result;
}

}  // namespace

ShareQueue::ShareQueue(fs::path folder, QObject* parent) : QObject(parent), file_(std::move(folder)) {}

ShareQueue::~ShareQueue() { lifetime_.end(); }

QCoro::Task<> ShareQueue::load() {
  if (loaded_) co_return;
  const Pending step = chain_.enqueue([this]() -> QCoro::Task<> { co_await loadNow(); });
  co_await step;
}

QCoro::Task<> ShareQueue::loadNow() {
  // Checked again inside the chain, because a receive or another load queued earlier may have read
  // the file by now.
  if (loaded_) co_return;
  const LifeWatch alive = lifetime_.watch();
  QFuture<std::optional<PendingContents>> reading = QtConcurrent::run([reader = file_] { return reader.read(); });
  const std::optional<PendingContents> stored = co_await reading;
  alive.check();
  if (stored) {
    for (const std::string& source : stored->sources) {
      if (known_.insert(source).second) sources_.push_back(source);
    }
    for (const PendingShare& batch : stored->items) {
      if (!batch.paths.empty()) batches_.push_back(std::make_shared<PendingShare>(batch));
    }
  }
  // Set after a successful read alone: when the read throws, the next load or receive tries again.
  loaded_ = true;
  emit changed();
}

QCoro::Task<> ShareQueue::save() {
  const LifeWatch alive = lifetime_.watch();
  PendingContents contents;
  for (const Batch& batch : batches_) {
    if (!batch->paths.empty()) contents.items.push_back(*batch);
  }
  contents.sources = sources_;
  QFuture<void> writing = QtConcurrent::run([writer = file_, contents] { writer.write(contents); });
  co_await writing;
  alive.check();
}

// A change is announced once it is saved; a failed save puts the queue back as
// the change found it and passes the failure on. The undo is the caller's named
// local: a temporary in a co_await expression is not reliably destroyed once.
QCoro::Task<> ShareQueue::saveOrUndo(const std::function<void()>& undo) {
  try {
    co_await save();
  } catch (const OwnerGone&) {
    // With the queue object gone, undo could write to freed members, so it is not run.
    throw;
  } catch (...) {
    undo();
    throw;
  }
  emit changed();
}

QCoro::Task<std::vector<std::string>> ShareQueue::receive(std::vector<std::string> sources,
                                                          std::optional<std::string> bookId, bool chooseBook,
                                                          std::map<std::string, std::string> names) {
  auto taken = std::make_shared<std::vector<std::string>>();
  const Pending step = chain_.enqueue([this, sources, bookId, chooseBook, names, taken]() -> QCoro::Task<> {
    const LifeWatch alive = lifetime_.watch();
    co_await loadNow();
    alive.check();
    const std::string id = std::to_string(nowMicros()) + "-" + base36(QRandomGenerator::system()->generate());
    std::vector<std::string> fresh;
    std::set<std::string> offered;
    for (const std::string& source : sources) {
      // Skips repeats within this call and sources taken by an earlier one, even when their batch
      // has since been acknowledged or discarded, because those operations leave known_ as it is.
      if (!offered.insert(source).second || known_.contains(source)) continue;
      fresh.push_back(source);
    }
    const fs::path folder = file_.folder();
    QFuture<Copied> copying = QtConcurrent::run([folder, id, fresh] { return copyIntoQueue(folder, id, fresh); });
    const Copied copied = co_await copying;
    alive.check();
    std::set<std::string> copiedSources;
    if (!copied.copies.empty()) {
      auto batch = std::make_shared<PendingShare>();
      batch->id = id;
      batch->chooseBook = chooseBook;
      batch->bookId = bookId;
      for (const auto& [source, copy] : copied.copies) {
        batch->paths.push_back(copy);
        const auto given = names.find(source);
        batch->names[copy] = given != names.end() ? given->second : shownName(source);
        copiedSources.insert(source);
      }
      const std::size_t knownBefore = sources_.size();
      batches_.push_back(batch);
      for (const auto& [source, copy] : copied.copies) {
        sources_.push_back(source);
        known_.insert(source);
      }
      // New sources sit at the end of sources_, so the old length is enough to take them back:
      // with 3 known and 2 added, indexes 3 and 4 leave known_ and the list shrinks to 3. The
      // copies are deleted as well, since no batch lists them any more.
      const std::function<void()> undo = [this, batch, knownBefore] {
        std::erase(batches_, batch);
        for (std::size_t i = knownBefore; i < sources_.size(); ++i) known_.erase(sources_[i]);
        sources_.resize(knownBefore);
        removeQuietly(batch->paths);
      };
      co_await saveOrUndo(undo);
    }
    // The answer holds the sources known from before as well as the new ones, once each in the
    // order given; one that was neither known nor copied is left out.
    offered.clear();
    for (const std::string& source : sources) {
      if (!offered.insert(source).second) continue;
      if (known_.contains(source)) taken->push_back(source);
    }
  });
  co_await step;
  co_return *taken;
}

// Batches are shared pointers, so copying the list alone would still show later edits to their
// paths; the path lists are copied beside them, index for index. Other fields, such as the book,
// are not noted.
ShareQueue::Snapshot ShareQueue::snapshot() const {
  Snapshot noted{batches_, {}};
  for (const Batch& batch : batches_) noted.paths.push_back(batch->paths);
  return noted;
}

void ShareQueue::restore(const Snapshot& noted) {
  batches_ = noted.batches;
  for (std::size_t i = 0; i < batches_.size(); ++i) batches_[i]->paths = noted.paths[i];
}

void ShareQueue::removePaths(const std::set<std::string>& paths) {
  for (const Batch& batch : batches_) std::erase_if(batch->paths, [&](const std::string& path) { return paths.contains(path); });
  std::erase_if(batches_, [](const Batch& batch) { return batch->paths.empty(); });
}

bool ShareQueue::listed(const std::string& path) const {
  return std::any_of(batches_.begin(), batches_.end(), [&](const Batch& batch) {
    return std::find(batch->paths.begin(), batch->paths.end(), path) != batch->paths.end();
  });
}

// The snapshot must come before the edit. Just the listing changes here: the files stay in the
// folder and their sources stay known.
QCoro::Task<> ShareQueue::acknowledgeNow(Batch batch, std::set<std::string> taken) {
  const Snapshot noted = snapshot();
  std::erase_if(batch->paths, [&](const std::string& path) { return taken.contains(path); });
  std::erase_if(batches_, [](const Batch& each) { return each->paths.empty(); });
  const std::function<void()> undo = [this, noted] { restore(noted); };
    co_await saveOrUndo(undo);
}

QCoro::Task<> ShareQueue::acknowledge(Batch batch, std::set<std::string> taken) {
  const Pending step = chain_.enqueue([this, batch, taken]() -> QCoro::Task<> { co_await acknowledgeNow(batch, taken); });
  co_await step;
}

QCoro::Task<> ShareQueue::selectBook(Batch batch, std::string bookId) {
  const Pending step = chain_.enqueue([this, batch, bookId]() -> QCoro::Task<> {
    // The batch is edited in place, so its two former values are enough for the undo and no
    // snapshot is needed.
    const std::optional<std::string> formerBook = batch->bookId;
    const bool formerChoose = batch->chooseBook;
    batch->bookId = bookId;
    batch->chooseBook = false;
    const std::function<void()> undo = [batch, formerBook, formerChoose] {
      batch->bookId = formerBook;
      batch->chooseBook = formerChoose;
    };
    co_await saveOrUndo(undo);
  });
  co_await step;
}

QCoro::Task<> ShareQueue::discard(Batch batch) {
  const Pending step = chain_.enqueue([this, batch]() -> QCoro::Task<> {
    // Copied first because acknowledgeNow empties the batch's paths. The files go after the save,
    // so a failed save does not leave the queue listing deleted files.
    const std::vector<std::string> files = batch->paths;
    const std::set<std::string> all(files.begin(), files.end());
    co_await acknowledgeNow(batch, all);
    QFuture<void> removing = QtConcurrent::run([files] { removeQuietly(files); });
    co_await removing;
  });
  co_await step;
}

QCoro::Task<> ShareQueue::prepareSelection(std::set<std::string> selected, std::optional<std::string> currentBookId,
                                           std::string editor) {
  const Pending step = chain_.enqueue([this, selected, currentBookId, editor]() -> QCoro::Task<> {
    const Snapshot noted = snapshot();
    // With batches [a1, a2] and [b1], selecting a2 and b1 makes a new batch [a2, b1] in queue
    // order, leaves [a1] in the first and drops the second. It goes to the front of the queue. If
    // no selected path is listed, nothing is saved or announced.
    auto chosen = std::make_shared<PendingShare>();
    for (const Batch& batch : batches_) {
      for (const std::string& path : batch->paths) {
        if (!selected.contains(path)) continue;
        chosen->paths.push_back(path);
        if (const auto name = batch->names.find(path); name != batch->names.end()) chosen->names[path] = name->second;
      }
    }
    if (chosen->paths.empty()) co_return;
    removePaths({chosen->paths.begin(), chosen->paths.end()});
    chosen->id = "selection-" + std::to_string(nowMicros());
    chosen->bookId = currentBookId;
    chosen->editor = editor;
    batches_.insert(batches_.begin(), chosen);
    const std::function<void()> undo = [this, noted] { restore(noted); };
    co_await saveOrUndo(undo);
  });
  co_await step;
}

QCoro::Task<> ShareQueue::discardPaths(std::set<std::string> selected) {
  const Pending step = chain_.enqueue([this, selected]() -> QCoro::Task<> {
    const Snapshot noted = snapshot();
    removePaths(selected);
    const std::function<void()> undo = [this, noted] { restore(noted); };
    co_await saveOrUndo(undo);
    // releaseNow passes over listed paths, so it can work only after removePaths; it also waits
    // for the save, so that an undo never brings back paths to deleted files.
    const std::vector<std::string> released(selected.begin(), selected.end());
    co_await releaseNow(released);
  });
  co_await step;
}

QCoro::Task<> ShareQueue::releaseFiles(std::vector<std::string> paths) {
  const Pending step = chain_.enqueue([this, paths]() -> QCoro::Task<> { co_await releaseNow(paths); });
  co_await step;
}

// Deletes a path just when no batch lists it and it resolves to a direct child of the queue
// folder. Both sides are made canonical before the comparison, so folder/../x.jpg and
// folder/sub/x.jpg are passed over. Failed deletions are ignored by removeQuietly.
QCoro::Task<> ShareQueue::releaseNow(std::vector<std::string> paths) {
  std::error_code code;
  const fs::path folder = fs::weakly_canonical(file_.folder(), code);
  std::vector<std::string> unlisted;
  for (const std::string& path : paths) {
    if (listed(path)) continue;
    const fs::path absolute = fs::weakly_canonical(fs::absolute(path, code), code);
    if (code || absolute.parent_path() != folder) continue;
    unlisted.push_back(absolute.string());
  }
  if (unlisted.empty()) co_return;
  QFuture<void> removing = QtConcurrent::run([unlisted] { removeQuietly(unlisted); });
  co_await removing;
}

}  // namespace voma
