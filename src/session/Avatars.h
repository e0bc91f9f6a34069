#pragma once
#include <array>
#include <string>

namespace kestrova {

// The avatar table: picture names, index = avatar index of a profile.
inline constexpr int kAvatarCount = 16;
inline std::string avatarSprite(int index) { return "avatar_" + std::to_string(index); }

}  // namespace kestrova
