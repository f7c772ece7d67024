#pragma once
// Reading the lock preferences ("app_lock", "book_locks"): each is a JSON object
// whose fields are read one by one.
#include <QSettings>
#include <QString>
#include <cstdint>
#include <optional>

#include "domain/common/json.h"

namespace voma {

// The stored object; none when the key is absent or its text is no JSON object.
std::optional<Json> readLockPreference(QSettings& preferences, const QString& key);

// True only for a present `true`.
bool lockFlag(const Json& object, const char* name);

// A present value of another kind than an integer ends the reading.
struct LockReadStop {};
// None when absent or null; throws LockReadStop for any other kind of value.
std::optional<std::int64_t> lockInteger(const Json& object, const char* name);

}  // namespace voma
