#pragma once
// What a change record is about, found in the state: whether its subject is still
// in the book (an entry, document, account, member or role, merchant, category or
// the book itself), and the name the record page heads it with. Subjects carry
// their kind in a prefix: "pg-" a role, "mer-" a merchant.
#include <QString>
#include <string>

namespace voma {

class AppState;

bool opSubjectExists(const AppState& state, const std::string& bookId, const std::string& scope,
                     const std::string& subjectId);
// Empty for an entry (its card heads the page) and for a subject that is gone.
QString opSubjectTitle(const AppState& state, const std::string& bookId, const std::string& scope,
                       const std::string& subjectId);

}  // namespace voma
