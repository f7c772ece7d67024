// Which kinds of entry a book offers, the approval route of each document kind and
// the corporate payment route, with the questions the entry sheet asks of them.
#include <algorithm>

#include "domain/common/clock.h"
#include "domain/access/doc_route.h"
#include "domain/common/json.h"
#include "state/setup/book_setup.h"
#include "state/sync_coordination.h"

namespace voma {

namespace {

// Reads and changes a book's feature switches and document approval routes, both held in the rows
// of core_. Queries pick a stored route or fall back to the defaults, and clean stored steps as
// they hand them out. Changes check the manage right first, then update the rows in memory and
// notify listeners before the write to storage. A payment route also carries the corporate switch
// and the corporate steps, so a change to one part has to preserve the others.
Json stepsJson(const std::vector<DocStep>& steps) {
  Json list = Json::array();
  for (const DocStep& step : steps) list.push_back(step.toJson());
  return list;
}

// Zeroes the time stamp so that two sets of switches can be compared by content alone.
BookFeatures unstamped(BookFeatures features) {
  features.changedAt = 0;
  return features;
}

// A book with no stored row gets the default switches, so callers need no separate case for it.
BookFeatures featuresIn(const BookRows& rows, const std::string& bookId) {
  const auto found = rows.features.find(bookId);
  return found == rows.features.end() ? BookFeatures{} : found->second;
}

// The change record's text: one line per switched kind; none when nothing switched.
std::optional<std::string> featureText(const BookFeatures& old, const BookFeatures& next) {
  // A switch left out of this table would still be stored, but its change would leave no line in
  // the record.
  const std::pair<const char*, bool BookFeatures::*> flags[] = {
      {"expense", &BookFeatures::expense},     {"income", &BookFeatures::income},
      {"transfer", &BookFeatures::transfer},   {"advance", &BookFeatures::advance},
      {"collect", &BookFeatures::collect},     {"reimburse", &BookFeatures::reimburse},
      {"payment", &BookFeatures::payment},
  };
  std::string text;
  for (const auto& [name, flag] : flags) {
    // Unchanged kinds are skipped. With expense going off and income going on, the text becomes
    // "expense:off", a line break, then "income:on".
    if (old.*flag == next.*flag) continue;
    if (!text.empty()) text += "\n";
    text += std::string(name) + ":" + (next.*flag ? "on" : "off");
  }
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

// ---- queries ---------------------------------------------------------------

bool BookSetup::canApplyDocs() const {
  const BookFeatures features = featuresIn(core_.rows(), openBookId_());
  const ResolvedPerms perms = rights_.myPermsIn(openBookId_());
  // Each kind needs both the member's own right and the book's switch.
  if ((perms.addReimburse && features.reimburse) || (perms.addAdvance && features.advance) ||
      (perms.addCollect && features.collect) || (perms.addPayment && features.payment)) {
    return true;
  }
  // The corporate route counts by itself: it does not look at the payment switch, so it can allow
  // applying while that switch is off.
  return canApplyCorp();
}

bool BookSetup::canApplyCorp() const {
  return corpPaymentOn(openBookId_()) && rights_.myPermsIn(openBookId_()).addPayment;
}

bool BookSetup::corpPaymentOn(const std::string& bookId) const {
  const std::optional<DocPipeline> payment = pipelineOf_(bookId, BookDocKind::payment);
  // A book without a stored payment route reads as off.
  return payment && payment->corpOn;
}

// Takes the first stored copy, where lastPipelineOf_ takes the last. The corporate switch and
// corporate steps are read from this one, the ordinary approval steps from the other.
std::optional<DocPipeline> BookSetup::pipelineOf_(const std::string& bookId, BookDocKind kind) const {
  const std::vector<DocPipeline>& pipelines = core_.rows().pipelines;
  const auto found = std::find_if(pipelines.begin(), pipelines.end(), [&](const DocPipeline& each) {
    return each.bookId == bookId && each.kind == kind;
  });
  if (found == pipelines.end()) return std::nullopt;
  return *found;
}

// The last stored route of the kind: a later copy of the same pipeline wins.
std::optional<DocPipeline> BookSetup::lastPipelineOf_(const std::string& bookId, BookDocKind kind) const {
  const std::vector<DocPipeline>& pipelines = core_.rows().pipelines;
  const auto found = std::find_if(pipelines.rbegin(), pipelines.rend(), [&](const DocPipeline& each) {
    return each.bookId == bookId && each.kind == kind;
  });
  if (found == pipelines.rend()) return std::nullopt;
  return *found;
}

std::vector<DocStep> BookSetup::pipelineSteps(const std::string& bookId, BookDocKind kind) const {
  // Stored steps are cleaned on reading as well as on saving, so rows that came in by another way
  // are covered too.
  if (const auto stored = lastPipelineOf_(bookId, kind)) return sanitizeDocSteps(kind, stored->steps);
  return defaultDocSteps(kind);
}

std::vector<DocStep> BookSetup::corpSteps(const std::string& bookId) const {
  const std::optional<DocPipeline> payment = pipelineOf_(bookId, BookDocKind::payment);
  // A payment route can exist without corporate steps, as setPipelineSteps creates it that way.
  // The defaults then apply.
  if (payment && payment->corpSteps) return sanitizeCorpSteps(*payment->corpSteps);
  return sanitizeCorpSteps(defaultCorpSteps());
}

std::vector<DocStep> BookSetup::docLiveSteps(const BookDoc& doc) const {
  // The corporate test must come first, because such a document would otherwise get the ordinary
  // route of its kind.
  if (docIsCorp(doc)) return corpSteps(doc.bookId);
  return pipelineSteps(doc.bookId, doc.kind);
}

// ---- changes ---------------------------------------------------------------

QCoro::Task<bool> BookSetup::setBookFeatures(std::string bookId, BookFeatures features) {
  if (!rights_.managesBook(bookId)) co_return false;
  BookRows& rows = core_.rows();
  const BookFeatures old = featuresIn(rows, bookId);
  // With no switch changed the call succeeds at once, without a new stamp, record, write or sync.
  if (unstamped(old).toJson() == unstamped(features).toJson()) co_return true;
  BookFeatures stored = features;
  stored.changedAt = Clock::toMillis(Clock::now());
  std::map<std::string, BookFeatures> all = rows.features;
  all[bookId] = stored;
  rows.features = std::move(all);
  if (const auto text = featureText(old, stored)) core_.keepRecord(bookId, "edit", "book", {.text = *text});
  core_.notifyListeners();
  // The write is tracked but not awaited, so true means that the change was taken into memory, not
  // that it has reached storage.
  core_.trackWrite(core_.persistBook(bookId, {.writeDocs = false, .writeShortcuts = false}));
  core_.sync().enqueue(bookId, {"acl"});
  core_.sync().pushCloudSoon(bookId);
  co_return true;
}

QCoro::Task<bool> BookSetup::setPipelineSteps(std::string bookId, BookDocKind kind, std::vector<DocStep> steps) {
  if (!rights_.managesBook(bookId)) co_return false;
  const std::vector<DocStep> next = sanitizeDocSteps(kind, steps);
  const std::optional<DocPipeline> last = lastPipelineOf_(bookId, kind);
  // The old steps are compared as stored, not cleaned. If cleaning alters them, saving the same
  // route again counts as a change.
  const std::vector<DocStep> old = last ? last->steps : defaultDocSteps(kind);
  // Only the record depends on a difference. The rows are rebuilt and persisted even when the
  // steps are equal.
  if (stepsJson(old) != stepsJson(next)) {
    core_.keepRecord(bookId, "edit", "book", {.text = "pipeline:" + std::string(bookDocKindName(kind))});
  }
  // The first copy supplies the corporate fields to carry over, since corpPaymentOn and corpSteps
  // read them from there.
  const std::optional<DocPipeline> first = pipelineOf_(bookId, kind);
  std::vector<DocPipeline>& pipelines = core_.rows().pipelines;
  std::vector<DocPipeline> list;
  for (const DocPipeline& each : pipelines) {
    // Drops every copy of this route, so exactly one is left once the new one is added at the end.
    if (each.bookId != bookId || each.kind != kind) list.push_back(each);
  }
  if (first) {
    DocPipelineChanges changes;
    changes.steps = next;
    list.push_back(first->copyWith(changes));
  } else {
    // A new route starts with the corporate switch off and no corporate steps of its own.
    list.push_back(DocPipeline{bookId, kind, next, false, std::nullopt, 0});
  }
  pipelines = std::move(list);
  core_.notifyListeners();
  co_await core_.persistLedgerOf(bookId);
  co_return true;
}

QCoro::Task<bool> BookSetup::setCorpPayment(std::string bookId, std::optional<bool> on,
                                           std::optional<std::vector<DocStep>> steps) {
  if (!rights_.managesBook(bookId)) co_return false;
  const std::optional<DocPipeline> stored = pipelineOf_(bookId, BookDocKind::payment);
  const DocPipeline base =
      stored.value_or(DocPipeline{bookId, BookDocKind::payment, defaultDocSteps(BookDocKind::payment), false,
                                  std::nullopt, 0});
  DocPipelineChanges changes;
  // An absent argument leaves its half of the route as it was, so the switch and the steps can be
  // changed separately.
  changes.corpOn = on;
  if (steps) changes.corpSteps = sanitizeCorpSteps(*steps);
  const DocPipeline next = base.copyWith(changes);
  // The shortcut applies only to a stored route. Without one, the call goes on and stores the
  // default route even if the arguments change nothing.
  if (stored && next.toJson() == base.toJson()) co_return true;
  // The switch decides the text when both arguments are given. Turning it off gives
  // "payment_corp:off", while new steps alone give "pipeline:payment_corp".
  const std::string text = on ? std::string("payment_corp:") + (*on ? "on" : "off") : "pipeline:payment_corp";
  core_.keepRecord(bookId, "edit", "book", {.text = text});
  std::vector<DocPipeline>& pipelines = core_.rows().pipelines;
  std::vector<DocPipeline> list;
  for (const DocPipeline& each : pipelines) {
    if (each.bookId != bookId || each.kind != BookDocKind::payment) list.push_back(each);
  }
  list.push_back(next);
  pipelines = std::move(list);
  core_.notifyListeners();
  // Unlike setBookFeatures, this waits for the write before it reports success.
  co_await core_.persistLedgerOf(bookId);
  co_return true;
}

}  // namespace voma
