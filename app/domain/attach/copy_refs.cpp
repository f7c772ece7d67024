/*
 * Keeps an entry only while its count is above zero, so giving back a path once too often finds
 * nothing and returns false.
 */
#include "domain/attach/copy_refs.h"

namespace voma {

bool CopyRefs::giveBack(const std::string& path) {
  const auto found = holders_.find(path);
  if (found == holders_.end()) return false;
  if (--found->second > 0) return false;
  holders_.erase(found);
  return true;
}

int CopyRefs::holders(const std::string& path) const {
  const auto found = holders_.find(path);
  return found == holders_.end() ? 0 : found->second;
}

}  // namespace voma
