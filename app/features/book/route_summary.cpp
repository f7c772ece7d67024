/*
 * Translates approval routes into screen text and settings names into route kinds. A name goes
 * through `routeKindOf`, the result selects the stored steps in `routeSteps`, and `routeSummary`
 * turns those steps into numbered rows, asking `stepPeople` who handles each one. Nothing is
 * cached: members and labels are read from the state on each call.
 */
#include "features/book/route_summary.h"

#include <QVariantMap>

#include "features/docs/doc_labels.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

// An empty label gives the bare tag, without a dangling middle dot.
QString ownerText(const AppLocalizations& t, const std::string& label) {
  const QString tag = t.pick("Book owner", "Хозяин книги", "账本主人");
  return label.empty() ? tag : tag + QChar(0x00B7) + QString::fromStdString(label);
}

QString personText(const AppState& state, const AppLocalizations& t, const Person& person) {
  const std::string label = state.members().memberLabel(person);
  if (person.role == MemberRole::owner) return ownerText(t, label);
  return QString::fromStdString(label);
}

}  // namespace

// The corporate route has no BookDocKind of its own: it is a payment with the flag set. For other
// names the position in kBookDocKindNames is cast to the enum, so that array must keep the order
// of BookDocKind. An unknown name gives nothing.
std::optional<RouteKind> routeKindOf(const QString& name) {
  if (name == QLatin1String("payment_corp")) return RouteKind{BookDocKind::payment, true};
  for (std::size_t at = 0; at < kBookDocKindNames.size(); ++at) {
    if (name.toStdString() == kBookDocKindNames[at]) return RouteKind{static_cast<BookDocKind>(at), false};
  }
  return std::nullopt;
}

QString routeKindTitle(const AppLocalizations& t, const QString& name) {
  const std::optional<RouteKind> kind = routeKindOf(name);
  if (!kind) return {};
  // This test precedes the switch because a corporate route also has the kind payment and would
  // otherwise get the ordinary payment label.
  if (kind->corporate) return t.pick("Corporate payment", "Корпоративный платёж", "对公付款");
  switch (kind->kind) {
    case BookDocKind::expense: return t.pick("Expense", "Расход", "支出");
    case BookDocKind::income: return t.pick("Income", "Доход", "收入");
    case BookDocKind::transfer: return t.pick("Transfer", "Перевод", "转账");
    default: return docKindLabel(t, kind->kind);
  }
}

std::vector<DocStep> routeSteps(const AppState& state, const std::string& bookId, RouteKind kind) {
  const BookSetup& setup = state.setup();
  return kind.corporate ? setup.corpSteps(bookId) : setup.pipelineSteps(bookId, kind.kind);
}

// An empty id list names the first owner found among the members. Otherwise names follow the order
// of the ids, not of the member list. If none of the ids is a member any more, the bare owner tag
// is returned, so the text is not empty in that case either.
QString stepPeople(const AppState& state, const std::string& bookId, const AppLocalizations& t,
                   const std::vector<std::string>& memberIds) {
  const std::vector<Person> members = state.members().membersOf(bookId);
  QStringList people;
  if (memberIds.empty()) {
    for (const Person& member : members) {
      if (member.role == MemberRole::owner) return personText(state, t, member);
    }
    return ownerText(t, {});
  }
  for (const std::string& id : memberIds) {
    for (const Person& member : members) {
      if (member.id == id) people.append(personText(state, t, member));
    }
  }
  if (people.isEmpty()) return ownerText(t, {});
  return people.join(QChar(0x3001));
}

QVariantList routeSummary(const AppState& state, const std::string& bookId, const AppLocalizations& t,
                          const std::vector<DocStep>& steps) {
  QVariantList rows;
  int number = 0;
  for (const DocStep& step : steps) {
    // The counter is raised before use, so rows are numbered from 1.
    rows.append(QVariantMap{{"number", ++number},
                            {"label", docStepLabel(t, step.type)},
                            {"people", stepPeople(state, bookId, t, step.memberIds)}});
  }
  return rows;
}

}  // namespace voma
