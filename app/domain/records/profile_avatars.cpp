/*
 * Finds an avatar by linear search, matching icon and colour together, since smiley and star share
 * 0xFFC8924A.
 */
#include "domain/records/profile_avatars.h"

namespace voma {

std::optional<std::size_t> profileAvatarIndex(std::string_view icon, std::int64_t color) {
  for (std::size_t at = 0; at < kProfileAvatars.size(); ++at) {
    if (kProfileAvatars[at].icon == icon && kProfileAvatars[at].color == color) return at;
  }
  return std::nullopt;
}

}  // namespace voma
