#include "login_check.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

namespace voma {
namespace {

struct Conversation {
  PasswordPrompt* prompt = nullptr;
  const std::string* user = nullptr;
  bool afterWrongPassword = false;
  bool cancelled = false;
};

void freeReplies(pam_response* replies, int count) {
  for (int i = 0; i < count; ++i) {
    if (replies[i].resp == nullptr) continue;
    std::memset(replies[i].resp, 0, std::strlen(replies[i].resp));
    std::free(replies[i].resp);
  }
  std::free(replies);
}

// Answers the password prompts; notices and errors need no answer. A prompt that
// echoes asks for something that is not a password, which we never give.
int converse(int count, const pam_message** messages, pam_response** answer, void* data) {
  auto* conversation = static_cast<Conversation*>(data);
  if (count <= 0) return PAM_CONV_ERR;
  auto* replies = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
  if (replies == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    const int style = messages[i]->msg_style;
    if (style == PAM_ERROR_MSG || style == PAM_TEXT_INFO) continue;
    if (style != PAM_PROMPT_ECHO_OFF) {
      freeReplies(replies, count);
      return PAM_CONV_ERR;
    }
    std::optional<TypedPassword> password =
        conversation->prompt->ask(*conversation->user, conversation->afterWrongPassword);
    if (!password) {
      conversation->cancelled = true;
      freeReplies(replies, count);
      return PAM_CONV_ERR;
    }
    // PAM frees the answer itself, and the module wipes it.
    replies[i].resp = strdup(password->text());
    if (replies[i].resp == nullptr) {
      freeReplies(replies, count);
      return PAM_BUF_ERR;
    }
  }
  *answer = replies;
  return PAM_SUCCESS;
}

// The account after a right password: an expired or barred account is locked out;
// a password that is merely due for a change still proves the user.
LoginCheck accountCheck(pam_handle_t* handle) {
  switch (pam_acct_mgmt(handle, 0)) {
    case PAM_SUCCESS:
    case PAM_NEW_AUTHTOK_REQD:
      return LoginCheck::verified;
    case PAM_ACCT_EXPIRED:
    case PAM_PERM_DENIED:
      return LoginCheck::lockout;
    default:
      return LoginCheck::unavailable;
  }
}

}  // namespace

LoginCheck checkLoginPassword(const std::string& service, const std::string& user, PasswordPrompt& prompt) {
  Conversation conversation{&prompt, &user};
  const pam_conv conv{converse, &conversation};
  pam_handle_t* handle = nullptr;
  if (pam_start(service.c_str(), user.c_str(), &conv, &handle) != PAM_SUCCESS) return LoginCheck::unavailable;
  LoginCheck result = LoginCheck::failed;
  int last = PAM_AUTH_ERR;
  for (int attempt = 0; attempt < kPasswordTries; ++attempt) {
    conversation.afterWrongPassword = attempt > 0;
    last = pam_authenticate(handle, 0);
    if (conversation.cancelled) {
      result = LoginCheck::cancel;
      break;
    }
    if (last == PAM_AUTH_ERR) continue;  // a wrong password: PAM has waited its delay
    if (last == PAM_SUCCESS) {
      result = accountCheck(handle);
    } else if (last == PAM_MAXTRIES || last == PAM_PERM_DENIED) {
      result = LoginCheck::lockout;  // the system itself refuses further tries
    } else {
      result = LoginCheck::unavailable;  // no way to check: never the user's fault
    }
    break;
  }
  pam_end(handle, last);
  return result;
}

bool loginCheckCanStart(const std::string& service, const std::string& user) {
  if (user.empty()) return false;
  const pam_conv conv{[](int, const pam_message**, pam_response**, void*) { return PAM_CONV_ERR; }, nullptr};
  pam_handle_t* handle = nullptr;
  const int started = pam_start(service.c_str(), user.c_str(), &conv, &handle);
  if (handle != nullptr) pam_end(handle, started);
  return started == PAM_SUCCESS;
}

const char* loginCheckStatusWord(LoginCheck check) {
  switch (check) {
    case LoginCheck::verified:
      return "ok";
    case LoginCheck::cancel:
      return "cancel";
    case LoginCheck::failed:
      return "failed";
    case LoginCheck::lockout:
      return "lockout";
    case LoginCheck::unavailable:
      return "unavailable";
  }
  return "unavailable";
}

}  // namespace voma
