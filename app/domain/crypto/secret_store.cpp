/*
 * Gives the pure virtual readText a body that derived stores can call: the entry is read at once,
 * and take moves the text out, so it serves one call.
 */
#include "domain/crypto/secret_store.h"

namespace voma {

QCoro::Task<std::optional<SecretText>> SecretStore::readText(std::string key) {
  std::optional<std::string> text = co_await read(std::move(key));
  if (!text) co_return std::nullopt;
  auto held = std::make_shared<std::string>(std::move(*text));
  const std::size_t size = held->size();
  co_return SecretText{size, [held] { return std::move(*held); }};
}

}  // namespace voma
