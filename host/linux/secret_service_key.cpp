/*
 * Keeps a 32-byte random key as one item in the user's Secret Service. Each public method opens a
 * session of its own, and lookup, store and clear use the same schema and attribute, so they all
 * mean the same item. A failed call reads as unreachable, apart from a key that is merely missing,
 * because only the latter may lead to a new key.
 */
#include "secret_service_key.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <memory>

namespace voma {
namespace {

constexpr std::size_t kKeySize = 32;

// The schema name and the attribute are what the item is found by. Changing either hides keys
// already stored, and readOrCreate would then make a new key that cannot open what the old one
// sealed.
const SecretSchema& keySchema() {
  static const SecretSchema schema = {"org.voma.AppLockKey",
                                      SECRET_SCHEMA_NONE,
                                      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return schema;
}

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Service = std::unique_ptr<SecretService, Unref>;

struct Attributes {
  // The table has no free functions because its key and value are string literals; dropping it
  // frees the table alone.
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  Attributes() { g_hash_table_insert(table, const_cast<char*>("purpose"), const_cast<char*>("app-lock")); }
  ~Attributes() { g_hash_table_unref(table); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
};

// A connection with an open session: opening one is what tells whether a
// Secret Service answers at all.
Service openService() {
  GError* error = nullptr;
  SecretService* service =
      secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error != nullptr) {
    g_error_free(error);
    if (service != nullptr) g_object_unref(service);
    return nullptr;
  }
  return Service(service);
}

SecretServiceKey::Read lookup(SecretService* service) {
  Attributes attributes;
  GError* error = nullptr;
  SecretValue* value = secret_service_lookup_sync(service, &keySchema(), attributes.table, nullptr, &error);
  if (error != nullptr) {
    g_error_free(error);
    return {SecretServiceKey::Outcome::unreachable, {}};
  }
  if (value == nullptr) return {SecretServiceKey::Outcome::missing, {}};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  SecretServiceKey::Read read{SecretServiceKey::Outcome::missing, {}};
  if (length == kKeySize) {
    read.outcome = SecretServiceKey::Outcome::found;
    // The bytes belong to value, so they are copied out before it is released below.
    read.key.assign(bytes, bytes + length);
  }
  secret_value_unref(value);
  return read;
}

bool store(SecretService* service, const std::vector<unsigned char>& key) {
  Attributes attributes;
  // secret_value_new copies the bytes; the caller still has to wipe its own.
  SecretValue* value =
      secret_value_new(reinterpret_cast<const gchar*>(key.data()), static_cast<gssize>(key.size()), "application/octet-stream");
  GError* error = nullptr;
  const gboolean stored = secret_service_store_sync(service, &keySchema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                                    "Voma app lock key", value, nullptr, &error);
  secret_value_unref(value);
  if (error != nullptr) g_error_free(error);
  return stored == TRUE;
}

}  // namespace

bool SecretServiceKey::reachable() const { return openService() != nullptr; }

SecretServiceKey::Read SecretServiceKey::read() const {
  const Service service = openService();
  // A default Read says unreachable.
  if (!service) return {};
  return lookup(service.get());
}

SecretServiceKey::Read SecretServiceKey::readOrCreate() const {
  const Service service = openService();
  if (!service) return {};
  Read read = lookup(service.get());
  // Only a missing key is replaced. Going on after unreachable could overwrite a good key that
  // merely could not be read just now.
  if (read.outcome != Outcome::missing) return read;
  std::vector<unsigned char> key(kKeySize);
  randombytes_buf(key.data(), key.size());
  if (!store(service.get(), key)) {
    sodium_memzero(key.data(), key.size());
    return {};
  }
  // Read back: what the store holds is what later opens must find.
  sodium_memzero(key.data(), key.size());
  return lookup(service.get());
}

bool SecretServiceKey::remove() const {
  const Service service = openService();
  if (!service) return false;
  Attributes attributes;
  GError* error = nullptr;
  // The call returns false both when nothing matched and when it failed, so the error is tested
  // instead: an item that was never there counts as removed.
  secret_service_clear_sync(service.get(), &keySchema(), attributes.table, nullptr, &error);
  if (error == nullptr) return true;
  g_error_free(error);
  return false;
}

}  // namespace voma
