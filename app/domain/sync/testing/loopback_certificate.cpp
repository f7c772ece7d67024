/*
 * Makes a fresh P-256 key and a certificate signed with that same key, valid from an hour ago
 * until a day from now, and computes the SHA-256 of its DER form as the pin.
 */
#include "domain/sync/testing/loopback_certificate.h"

#include <openssl/ec.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <string_view>

#include "domain/common/sha256.h"

namespace voma::test {

LoopbackCertificate makeLoopbackCertificate() {
  LoopbackCertificate made;
  made.key.reset(EVP_EC_gen("P-256"));
  made.cert.reset(X509_new());
  if (!made.key || !made.cert) throw std::runtime_error("voma loopback: no certificate");
  X509* cert = made.cert.get();
  // Versions count from zero, so 2 means X.509 v3.
  X509_set_version(cert, 2);
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  serial[0] &= 0x7f;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert));
  BN_free(number);
  // Starting an hour back tolerates a clock that runs slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, made.key.get());
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  // Comes after the setters, since the signature covers their fields; zero means failure.
  if (X509_sign(cert, made.key.get(), EVP_sha256()) == 0) throw std::runtime_error("voma loopback: signing failed");

  // A null pointer makes i2d_X509 allocate the buffer, which is why it is freed below.
  unsigned char* der = nullptr;
  const int length = i2d_X509(cert, &der);
  if (length <= 0) throw std::runtime_error("voma loopback: no DER form");
  made.pin = sha256Hex(std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length)));
  OPENSSL_free(der);
  return made;
}

}  // namespace voma::test
