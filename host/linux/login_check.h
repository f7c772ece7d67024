#pragma once
// Checks the user's login password through PAM, as a screen locker does: a
// service of our own name, which PAM answers with the system's "other"
// configuration unless an administrator wrote one, and pam_unix checks the
// caller's own password through its setuid helper, so no privilege is needed.
#include <string>

#include "password_prompt.h"

namespace voma {

enum class LoginCheck { verified, cancel, failed, lockout, unavailable };

// Wrong passwords in a row before the verification fails.
inline constexpr int kPasswordTries = 3;

// Asks for the password up to kPasswordTries times; each refusal waits for PAM's
// own delay. Runs on a worker: it blocks on the prompt and on PAM.
LoginCheck checkLoginPassword(const std::string& service, const std::string& user, PasswordPrompt& prompt);

// Whether PAM takes the service for this user at all.
bool loginCheckCanStart(const std::string& service, const std::string& user);

// The status word of the key channel for a check that did not verify.
const char* loginCheckStatusWord(LoginCheck check);

}  // namespace voma
