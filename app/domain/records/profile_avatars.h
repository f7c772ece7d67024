#pragma once
// The avatars a user may pick for the local profile: an icon key and a colour,
// told apart by both together (two entries share a colour).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace voma {

struct ProfileAvatar {
  std::string_view icon;
  std::int64_t color = 0;  // 32-bit ARGB
};

inline constexpr std::array<ProfileAvatar, 16> kProfileAvatars{{
    {"user", 0xFF1B4D3E}, {"smiley", 0xFFC8924A}, {"cat", 0xFFC45C4A}, {"dog", 0xFF8B7355},
    {"bird", 0xFF4A6FA5}, {"fish", 0xFF3D8B8B}, {"paw", 0xFFD4A04A}, {"flower", 0xFFB86B7A},
    {"leaf", 0xFF1F8A5B}, {"sun", 0xFFC9A227}, {"moon", 0xFF4A5C8A}, {"star", 0xFFC8924A},
    {"heart", 0xFFC43C3C}, {"coffee", 0xFF6B5C4A}, {"music", 0xFF7A5C9E}, {"planet", 0xFF3D6BB3},
}};

// The place of the avatar with this icon and colour, or none.
std::optional<std::size_t> profileAvatarIndex(std::string_view icon, std::int64_t color);

}  // namespace voma
