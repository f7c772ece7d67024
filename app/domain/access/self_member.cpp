/*
 * Picks the member standing for this device by trying lookups from the most explicit to the
 * weakest and returning at the first hit, so their order is the rule.
 */
#include "domain/access/self_member.h"

#include <algorithm>

namespace voma {
namespace {

// The pointer leads into the caller's vector, so it dangles once that vector is destroyed or
// reallocates.
template <class Test>
const Person* firstWhere(const std::vector<Person>& people, Test test) {
  const auto it = std::find_if(people.begin(), people.end(), test);
  return it == people.end() ? nullptr : &*it;
}

}  // namespace

SelfMatch matchSelf(const std::vector<Person>& members, const SelfKeys& keys) {
  if (!keys.actorId.empty()) {
    if (const Person* actor = firstWhere(members, [&](const Person& p) { return p.id == keys.actorId; })) {
      return {actor};
    }
  }
  if (const Person* byId = firstWhere(members, [&](const Person& p) { return p.id == keys.deviceId; })) return {byId};
  if (const Person* bound = firstWhere(members, [&](const Person& p) { return p.ownsDevice(keys.deviceId); })) {
    return {bound};
  }
  if (!keys.ownLocalBook) return {};
  if (members.empty()) return {nullptr, true};
  return {&members.front()};
}

}  // namespace voma
