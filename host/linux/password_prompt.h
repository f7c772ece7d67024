#pragma once
// Asking the user for the login password before the app key is sealed or opened.
// The password lives in one heap buffer that is wiped when it goes, so that no
// copy of it outlasts the check.
#include <optional>
#include <string>
#include <vector>

namespace voma {

class TypedPassword {
 public:
  explicit TypedPassword(const char* text, std::size_t length);
  ~TypedPassword();
  TypedPassword(TypedPassword&& other) noexcept = default;
  TypedPassword& operator=(TypedPassword&& other) noexcept;
  TypedPassword(const TypedPassword&) = delete;
  TypedPassword& operator=(const TypedPassword&) = delete;

  // NUL-terminated, for PAM.
  const char* text() const { return buffer_.data(); }

 private:
  void wipe_();
  std::vector<char> buffer_;
};

class PasswordPrompt {
 public:
  virtual ~PasswordPrompt() = default;
  // Called on the key worker, never on the UI thread; blocks until the user
  // answers. Nothing when the user cancels (or the program is ending).
  // afterWrongPassword: the previous try of this verification was refused.
  virtual std::optional<TypedPassword> ask(const std::string& userName, bool afterWrongPassword) = 0;
};

}  // namespace voma
