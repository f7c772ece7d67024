#pragma once
// The rules over approval routes: the default route of each document kind, the
// sanitising of a stored or edited route, and the transaction a kind posts.
#include <vector>

#include "domain/access/doc_pipeline.h"
#include "domain/records/tx.h"

namespace voma {

// The route a kind has when its book stores none.
std::vector<DocStep> defaultDocSteps(BookDocKind kind);
// Expense, income and transfer routes keep only approve steps; the other kinds
// keep every approve step, one prepare step, a collection's one dunning step and
// end with exactly one cashier step. Never empty.
std::vector<DocStep> sanitizeDocSteps(BookDocKind kind, const std::vector<DocStep>& steps);
// Sanitised as a payment route, every id carrying the "corp-" prefix.
std::vector<DocStep> sanitizeCorpSteps(const std::vector<DocStep>& steps);
// The corporate route a book uses when its payment pipeline stores none.
std::vector<DocStep> defaultCorpSteps();
TxType txTypeOfDoc(BookDocKind kind);

}  // namespace voma
