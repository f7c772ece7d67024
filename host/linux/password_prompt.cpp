/*
 * Keeps a typed password in a NUL-terminated buffer and zeroes it before release; sodium_memzero
 * is used because an optimiser may drop a plain memset there.
 */
#include "password_prompt.h"

#include <sodium.h>

namespace voma {

TypedPassword::TypedPassword(const char* text, std::size_t length) : buffer_(length + 1, '\0') {
  std::copy(text, text + length, buffer_.begin());
}

TypedPassword::~TypedPassword() { wipe_(); }

TypedPassword& TypedPassword::operator=(TypedPassword&& other) noexcept {
  if (this != &other) {
    // The move below frees the old buffer without clearing it.
    wipe_();
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

void TypedPassword::wipe_() {
  if (!buffer_.empty()) sodium_memzero(buffer_.data(), buffer_.size());
}

}  // namespace voma
