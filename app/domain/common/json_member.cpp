/*
 * Looks the key up once, then either overwrites the value in place or makes room and appends, so
 * the append itself does not regrow the vector.
 */
#include "domain/common/json_member.h"

#include "domain/common/json.h"

namespace voma {

void setJsonMember(Json& object, const std::string& key, Json value) {
  auto& members = object.get_ref<Json::object_t&>();
  if (const auto found = members.find(key); found != members.end()) {
    found->second = std::move(value);
    return;
  }
  makeRoomForMembers(object, 1);
  // The reference is still good, since growing assigns into the same object; the base append skips
  // a second look-up.
  members.Container::emplace_back(key, std::move(value));
}

void makeRoomForMembers(Json& object, std::size_t more) {
  auto& members = object.get_ref<Json::object_t&>();
  if (members.capacity() >= members.size() + more) return;
  Json::object_t grown;
  // Grows to the exact size asked for, so request room for many members in one call.
  grown.reserve(members.size() + more);
  // Only the keys are copied; the values' trees are moved.
  for (auto& [name, item] : members) grown.Container::emplace_back(name, std::move(item));
  members = std::move(grown);
}

}  // namespace voma
