#pragma once
// How an approval route reads on screen: the kinds by the names the settings use
// ("payment_corp" is the corporate payment route), each step by its label and the
// people who handle it. A step without members is the book owner's.
#include <QString>
#include <QVariantList>
#include <optional>
#include <string>
#include <vector>

#include "domain/access/doc_pipeline.h"

namespace voma {

class AppLocalizations;
class AppState;

struct RouteKind {
  BookDocKind kind = BookDocKind::expense;
  bool corporate = false;
};

std::optional<RouteKind> routeKindOf(const QString& name);
QString routeKindTitle(const AppLocalizations& texts, const QString& name);
// The route as the book stores it now (the defaults when it stores none).
std::vector<DocStep> routeSteps(const AppState& state, const std::string& bookId, RouteKind kind);
// "Book owner·Ann" for the owner, "Ann、Bob" for members; members gone are skipped.
QString stepPeople(const AppState& state, const std::string& bookId, const AppLocalizations& texts,
                   const std::vector<std::string>& memberIds);
// Rows {number, label, people} of a route's summary.
QVariantList routeSummary(const AppState& state, const std::string& bookId, const AppLocalizations& texts,
                          const std::vector<DocStep>& steps);

}  // namespace voma
