/*
 * Serves documents and hints as one flat list of rows made up of sections. reset() turns each
 * document pointer into a small record, its last handled time and its place in the state's list,
 * and sorts just the first rows. data() then finds the section of a row, sorts further if the row
 * lies beyond the sorted part, resolves the place back to a document and formats the one role
 * asked for. The places mean something only while the state's list keeps the address and size
 * noted at the reset, so docAt() checks both before each use.
 */
#include "features/docs/doc_rows_model.h"

#include <algorithm>

#include "domain/common/date_text.h"
#include "domain/money/currencies.h"
#include "features/docs/doc_inbox_lists.h"
#include "features/docs/doc_labels.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "widgets/money_format.h"

namespace voma {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Rows put in order when the tab is made: more than one screen holds.
constexpr std::size_t kFirstRows = 24;

// Both the currency code and the decimals of the amount text come from here, so the two roles of a
// row agree. A document without a target account passes none and leaves the choice to the base
// currency and kind.
QString rowAmountCode(const BookDoc& doc, const AppState& state) {
  return docAmountCode(doc.toAccountId ? state.account(*doc.toAccountId) : std::nullopt,
                       q(state.book().baseCurrency), doc.kind);
}

}  // namespace

// The block's pointers must point into the state's own bookDocs() vector: the place is the
// pointer's distance from the start of that vector. The blocks are used up, their sections and
// hints being moved out.
void DocRowsModel::reset(std::vector<Block> blocks, const QString& localeName) {
  const AppState* state = VomaScope::state();
  beginResetModel();
  const int before = count_;
  parts_.clear();
  count_ = 0;
  localeName_ = localeName;
  docsBase_ = state ? state->bookDocs().data() : nullptr;
  docsSize_ = state ? state->bookDocs().size() : 0;
  for (Block& block : blocks) {
    Part part{std::move(block.section), {}, 0, std::move(block.hints)};
    part.docs.reserve(block.docs.size());
    for (const BookDoc* doc : block.docs) {
      part.docs.push_back({docLastHandled(*doc), static_cast<std::uint32_t>(doc - docsBase_)});
    }
    count_ += static_cast<int>(part.docs.size() + part.hints.size());
    // The first screen's rows are put in order now, the others once asked for.
    orderUpTo(part, kFirstRows - 1);
    parts_.push_back(std::move(part));
  }
  endResetModel();
  // Sent after endResetModel(), so that listeners reading the model find the new rows.
  if (count_ != before) emit countChanged();
}

// Most recently handled first; documents handled at once keep the state's order.
void DocRowsModel::orderUpTo(Part& part, std::size_t index) const {
  // With 100 documents, reset() asks for index 23 and gets 24 in order. Row 10 then returns here
  // at once, while row 24 is the first to need more and sorts the remaining 76. An empty part
  // returns here too.
  if (index < part.ordered || part.ordered == part.docs.size()) return;
  const auto newer = [](const Placed& a, const Placed& b) {
    // The place breaks ties, because neither std::sort nor std::partial_sort keeps equal elements
    // in their order.
    return a.handled != b.handled ? a.handled > b.handled : a.place < b.place;
  };
  // The ordered front already holds the newest documents, so the rest can be sorted alone without
  // disturbing rows that were shown.
  const auto from = part.docs.begin() + static_cast<std::ptrdiff_t>(part.ordered);
  // A second request sorts all that is left, so a part is sorted at most twice however far the
  // view scrolls.
  if (index + 1 >= part.docs.size() || part.ordered > 0) {
    std::sort(from, part.docs.end(), newer);
    part.ordered = part.docs.size();
    return;
  }
  const auto until = part.docs.begin() + static_cast<std::ptrdiff_t>(index + 1);
  std::partial_sort(from, until, part.docs.end(), newer);
  part.ordered = index + 1;
}

// Orders every part in full, since the ids must match the order the rows would show. Documents
// whose place no longer holds are skipped, so the list can be shorter than the document rows.
QStringList DocRowsModel::docIds() const {
  QStringList ids;
  const AppState* state = VomaScope::state();
  if (!state) return ids;
  for (Part& part : parts_) {
    orderUpTo(part, part.docs.size());
    for (const Placed& placed : part.docs) {
      if (const BookDoc* doc = docAt(placed, *state)) ids.append(q(doc->id));
    }
  }
  return ids;
}

// A flat list: a valid parent is a row, and rows have no children.
int DocRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QVariant DocRowsModel::data(const QModelIndex& index, int role) const {
  // This bound also ends the walk below inside parts_, because count_ is the sum of all the parts'
  // rows.
  if (!index.isValid() || index.row() >= count_) return {};
  auto offset = static_cast<std::size_t>(index.row());
  Part* part = parts_.data();
  // With a first part of 3 documents and 2 hints, row 6 becomes offset 1 of the second part. Empty
  // parts are stepped over, as any offset is at least their size of 0.
  while (offset >= part->docs.size() + part->hints.size()) {
    offset -= part->docs.size() + part->hints.size();
    ++part;
  }
  // Section and hint are answered before any sorting, since neither depends on which document
  // stands in the row.
  if (role == sectionRole) return part->section;
  const bool hint = offset >= part->docs.size();
  if (role == isHintRole) return hint;
  if (hint) return hintData(part->hints[offset - part->docs.size()], role);
  // Must come before docs[offset] is read, otherwise the row could show a document that a later
  // sort moves elsewhere.
  orderUpTo(*part, offset);
  const AppState* state = VomaScope::state();
  const BookDoc* doc = state ? docAt(part->docs[offset], *state) : nullptr;
  return doc ? docData(*doc, role, *state) : QVariant();
}

// None once the state's list changed shape: the rows are made again at its notification.
const BookDoc* DocRowsModel::docAt(const Placed& placed, const AppState& state) const {
  const std::vector<BookDoc>& docs = state.bookDocs();
  if (docs.data() != docsBase_ || docs.size() != docsSize_ || placed.place >= docs.size()) return nullptr;
  return &docs[placed.place];
}

// A hint has nothing but a title; the other document roles stay empty. A kind without a label of
// its own gets the general waiting text.
QVariant DocRowsModel::hintData(const TodoHint& hint, int role) const {
  if (role != titleRole) return {};
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  return docPushKindLabel(t, hint.kind).value_or(t.pick("Waiting for me", "Ждёт меня", "待我处理"));
}

QVariant DocRowsModel::docData(const BookDoc& doc, int role, const AppState& state) const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  switch (role) {
    case docIdRole:
      return q(doc.id);
    case titleRole:
      return q(state.members().memberLabel(state.members().person(doc.applicantId))) + QStringLiteral("·") +
             docLabel(t, doc);
    case statusRole:
      return q(std::string(bookDocStatusName(doc.status)));
    case fileCountRole:
      return static_cast<int>(doc.files.size());
    case codeRole:
      return rowAmountCode(doc, state);
    case amountRole:
      return formatPlainMoney(doc.amountCents, localeName_,
                              currencyDecimals(rowAmountCode(doc, state).toStdString()));
    case kindRole:
      return q(std::string(bookDocKindName(doc.kind)));
    case reasonRole:
      return q(docReasonPreview(doc.reason));
    case timeRole: {
      const std::string tag = localeName_.toStdString();
      const TimePoint at = docLastHandled(doc);
      return q(formatDateSkeleton(at, tag, "yMMMd")) + u' ' + q(formatDateSkeleton(at, tag, "Hm"));
    }
    case hasApplicantRole:
      return state.members().person(doc.applicantId).has_value();
    case applicantColorRole: {
      const std::optional<Person> person = state.members().person(doc.applicantId);
      // Widened to 64 bits because an opaque colour such as 0xFF6B6560 is 4285228384, more than a
      // signed 32-bit number holds.
      return QVariant::fromValue(static_cast<qint64>(person ? person->color : 0xFF6B6560));
    }
    case applicantIconRole: {
      const std::optional<Person> person = state.members().person(doc.applicantId);
      return person && !person->icon.empty() ? q(person->icon) : QStringLiteral("user");
    }
    default:
      return {};
  }
}

// Views bind to these strings, and some differ from the enum: amountRole is "amountText" and
// timeRole is "timeText".
QHash<int, QByteArray> DocRowsModel::roleNames() const {
  return {{sectionRole, "section"},     {isHintRole, "isHint"},
          {docIdRole, "docId"},         {titleRole, "title"},
          {statusRole, "status"},       {fileCountRole, "fileCount"},
          {codeRole, "code"},           {amountRole, "amountText"},
          {kindRole, "kind"},           {reasonRole, "reason"},
          {timeRole, "timeText"},       {applicantColorRole, "applicantColor"},
          {applicantIconRole, "applicantIcon"}, {hasApplicantRole, "hasApplicant"}};
}

}  // namespace voma
