// Which kinds of entry a book offers, the approval route of each document kind and
// the corporate payment route, with the questions the entry sheet asks of them.
#include <algorithm>

#include "domain/common/clock.h"
#include "domain/access/doc_route.h"
#include "domain/common/json.h"
#include "state/app_state.h"

namespace voma {

namespace {

// Answers what the current member may enter in a book, and stores a manager's changes to entry
// kinds and approval routes. The queries join the member's permissions with the book's feature
// flags and its pipeline rows, with default steps where no row is stored. The setters check
// managesBook first, keep a change record where one is due, replace the state in memory, notify
// listeners and then start the write and the sync. The record comes before the write so that the
// saved book carries it. The corporate route has no row of its own but lives inside the payment
// row.
Json stepsJson(const std::vector<DocStep>& steps) {
  Json list = Json::array();
  for (const DocStep& step : steps) list.push_back(step.toJson());
  return list;
}

// Works on a copy with the stamp zeroed, so two sets that differ only in the time of their change
// compare as equal.
BookFeatures unstamped(BookFeatures features) {
  features.changedAt = 0;
  return features;
}

}  // namespace

// ---- queries ---------------------------------------------------------------

bool AppState::canApplyDocs() const {
  const BookFeatures features = featuresOf(currentBookId);
  const ResolvedPerms perms = permsOf(meOf(currentBookId), currentBookId);
  // A kind counts when both the member's permission and the book's flag for it are on; addAdvance
  // with advance switched off does not help.
  if ((perms.addReimburse && features.reimburse) || (perms.addAdvance && features.advance) ||
      (perms.addCollect && features.collect) || (perms.addPayment && features.payment)) {
    return true;
  }
  // The corporate route asks for addPayment but not for the payment flag, so a book with payment
  // off and corporate payment on can still give true here.
  return canApplyCorp();
}

bool AppState::canApplyCorp() const {
  return corpPaymentOn(currentBookId) && permsOf(meOf(currentBookId), currentBookId).addPayment;
}

bool AppState::corpPaymentOn(const std::string& bookId) const {
  const std::optional<DocPipeline> payment = pipelineOf_(bookId, BookDocKind::payment);
  return payment && payment->corpOn;
}

// Returns a copy of the first row for the pair, while lastPipelineOf_ searches from the back. The
// two differ when a pair is stored twice.
std::optional<DocPipeline> AppState::pipelineOf_(const std::string& bookId, BookDocKind kind) const {
  const auto found = std::find_if(pipelines_.begin(), pipelines_.end(), [&](const DocPipeline& each) {
    return each.bookId == bookId && each.kind == kind;
  });
  if (found == pipelines_.end()) return std::nullopt;
  return *found;
}

// The last stored route of the kind: a later copy of the same pipeline wins.
std::optional<DocPipeline> AppState::lastPipelineOf_(const std::string& bookId, BookDocKind kind) const {
  const auto found = std::find_if(pipelines_.rbegin(), pipelines_.rend(), [&](const DocPipeline& each) {
    return each.bookId == bookId && each.kind == kind;
  });
  if (found == pipelines_.rend()) return std::nullopt;
  return *found;
}

std::vector<DocStep> AppState::pipelineSteps(const std::string& bookId, BookDocKind kind) const {
  // Stored steps are sanitized at reading too, so a row that did not come through setPipelineSteps
  // gets the same treatment.
  if (const auto stored = lastPipelineOf_(bookId, kind)) return sanitizeDocSteps(kind, stored->steps);
  return defaultDocSteps(kind);
}

std::vector<DocStep> AppState::corpSteps(const std::string& bookId) const {
  const std::optional<DocPipeline> payment = pipelineOf_(bookId, BookDocKind::payment);
  if (payment && payment->corpSteps) return sanitizeCorpSteps(*payment->corpSteps);
  return sanitizeCorpSteps(defaultCorpSteps());
}

std::vector<DocStep> AppState::docLiveSteps(const BookDoc& doc) const {
  if (docIsCorp(doc)) return corpSteps(doc.bookId);
  return pipelineSteps(doc.bookId, doc.kind);
}

// ---- changes ---------------------------------------------------------------

std::optional<std::string> AppState::featureText_(const BookFeatures& old, const BookFeatures& next) {
  // The order of this table is the order of the lines in the record. A flag without a row here is
  // missing from the record when it changes.
  const std::pair<const char*, bool BookFeatures::*> flags[] = {
      {"expense", &BookFeatures::expense},     {"income", &BookFeatures::income},
      {"transfer", &BookFeatures::transfer},   {"advance", &BookFeatures::advance},
      {"collect", &BookFeatures::collect},     {"reimburse", &BookFeatures::reimburse},
      {"payment", &BookFeatures::payment},
  };
  std::string text;
  for (const auto& [name, flag] : flags) {
    if (old.*flag == next.*flag) continue;
    if (!text.empty()) text += "\n";
    // Turning expense off and payment on gives the two lines expense:off and payment:on; flags
    // that stay as they were add nothing.
    text += std::string(name) + ":" + (next.*flag ? "on" : "off");
  }
  if (text.empty()) return std::nullopt;
  return text;
}

QCoro::Task<> AppState::setBookFeatures(std::string bookId, BookFeatures features) {
  if (!managesBook(bookId)) co_return;
  const BookFeatures old = featuresOf(bookId);
  if (unstamped(old).toJson() == unstamped(features).toJson()) co_return;
  // The caller's changedAt is overwritten, so the saved stamp is the time of this change.
  BookFeatures stored = features;
  stored.changedAt = Clock::toMillis(Clock::now());
  std::map<std::string, BookFeatures> all = bookFeatures_;
  all[bookId] = stored;
  bookFeatures_ = std::move(all);
  if (const auto text = featureText_(old, stored)) keepOps(bookId, {op("edit", "book", {.text = *text})});
  notifyListeners();
  // A flag change touches neither documents nor shortcuts, so their part of the write is left out.
  trackWrite(persistBook(bookId, {.writeDocs = false, .writeShortcuts = false}));
  sync_->enqueue(bookId, {"acl"});
  sync_->pushCloudSoon(bookId);
}

// The current book goes through persistLedger. Another book gets its own write, the acl sync key,
// the push and the catalog write here, with the key queued after the book write has finished.
QCoro::Task<> AppState::persistLedgerOf_(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  if (bookId == currentBookId) {
    co_await persistLedger();
    alive.check();
    co_return;
  }
  co_await persistBook(bookId);
  alive.check();
  sync_->enqueue(bookId, {"acl"});
  sync_->pushCloudSoon(bookId);
  co_await persistCatalog();
}

QCoro::Task<> AppState::setPipelineSteps(std::string bookId, BookDocKind kind, std::vector<DocStep> steps) {
  if (!managesBook(bookId)) co_return;
  const std::vector<DocStep> next = sanitizeDocSteps(kind, steps);
  const std::optional<DocPipeline> last = lastPipelineOf_(bookId, kind);
  // The record is judged against the last row, the same one pipelineSteps reads; equal steps leave
  // no record, but the list below is still rebuilt and saved.
  const std::vector<DocStep> old = last ? last->steps : defaultDocSteps(kind);
  if (stepsJson(old) != stepsJson(next)) {
    keepOps(bookId, {op("edit", "book", {.text = "pipeline:" + std::string(bookDocKindName(kind))})});
  }
  const std::optional<DocPipeline> first = pipelineOf_(bookId, kind);
  // Leaves out all rows of the pair and puts one back, which also folds duplicates together. The
  // first row serves as the base, so its corporate settings outlast a change of the ordinary
  // steps.
  std::vector<DocPipeline> list;
  for (const DocPipeline& each : pipelines_) {
    if (each.bookId != bookId || each.kind != kind) list.push_back(each);
  }
  if (first) {
    DocPipelineChanges changes;
    changes.steps = next;
    list.push_back(first->copyWith(changes));
  } else {
    list.push_back(DocPipeline{bookId, kind, next, false, std::nullopt, 0});
  }
  pipelines_ = std::move(list);
  notifyListeners();
  co_await persistLedgerOf_(bookId);
}

QCoro::Task<> AppState::setCorpPayment(std::string bookId, std::optional<bool> on,
                                       std::optional<std::vector<DocStep>> steps) {
  if (!managesBook(bookId)) co_return;
  const std::optional<DocPipeline> stored = pipelineOf_(bookId, BookDocKind::payment);
  const DocPipeline base =
      stored.value_or(DocPipeline{bookId, BookDocKind::payment, defaultDocSteps(BookDocKind::payment), false,
                                  std::nullopt, 0});
  DocPipelineChanges changes;
  changes.corpOn = on;
  if (steps) changes.corpSteps = sanitizeCorpSteps(*steps);
  const DocPipeline next = base.copyWith(changes);
  // An unchanged stored row ends the call without a write. When no row was stored, the one built
  // from the defaults is saved even if nothing in it differs.
  if (stored && next.toJson() == base.toJson()) co_return;
  // The switch takes precedence in the record: turning it on along with new steps is noted as
  // payment_corp:on, steps alone as pipeline:payment_corp.
  const std::string text = on ? std::string("payment_corp:") + (*on ? "on" : "off") : "pipeline:payment_corp";
  keepOps(bookId, {op("edit", "book", {.text = text})});
  std::vector<DocPipeline> list;
  for (const DocPipeline& each : pipelines_) {
    if (each.bookId != bookId || each.kind != BookDocKind::payment) list.push_back(each);
  }
  list.push_back(next);
  pipelines_ = std::move(list);
  notifyListeners();
  co_await persistLedgerOf_(bookId);
}

}  // namespace voma
