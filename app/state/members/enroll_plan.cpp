#include "state/members/enroll_plan.h"

#include "domain/crypto/book_crypto.h"

namespace voma {

std::string freshAuthCode() {
  const Bytes random = BookCrypto::randomBytes(kAuthCodeLength);
  std::string code;
  code.reserve(kAuthCodeLength);
  // 256 is a multiple of the alphabet's 32 letters, so every letter is as likely.
  for (const unsigned char byte : random) code.push_back(kAuthCodeAlphabet[byte % kAuthCodeAlphabet.size()]);
  return code;
}

}  // namespace voma
