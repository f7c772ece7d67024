#pragma once
// The roles ticked on an invite page: an insertion-ordered set of group ids, and
// the open book's groups as rows {id, title, note, picked} in the book's order.
#include <QVariantList>
#include <string>
#include <vector>

namespace voma {

class AppLocalizations;
class AppState;

class RolePicks {
 public:
  const std::vector<std::string>& ids() const { return ids_; }
  void set(std::vector<std::string> ids);
  void toggle(const std::string& id);
  // Groups deleted meanwhile drop out; the order of the rest stays.
  void keepExisting(const AppState& state);
  // Whether a group of the open book is ticked.
  bool anyExisting(const AppState& state) const;
  QVariantList rows(const AppState& state, const AppLocalizations& texts) const;

 private:
  std::vector<std::string> ids_;
};

}  // namespace voma
