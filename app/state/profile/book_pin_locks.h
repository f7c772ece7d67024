#pragma once
// The books' own PIN locks and their settings, kept in the preference
// "book_locks"; the PIN locks give way to the app lock when it is turned on.
#include <QSettings>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace voma {

struct BookPinLocks {
  std::vector<std::string> on;  // the books locked with a PIN, in the order they were locked
  std::map<std::string, bool> bio;
  std::map<std::string, std::int64_t> graceSec;
  std::map<std::string, bool> destroyOnFail;
  std::map<std::string, std::int64_t> failCount;
  std::map<std::string, std::int64_t> lockUntil;

  // Reads what is stored; a missing or unreadable preference leaves every setting as it is.
  void read(QSettings& preferences);
  // Throws when the store could not keep it.
  void write(QSettings& preferences) const;
  // The PINs give way to the app lock; the failures counted stay.
  void dropPins();
  // The book left this device: nothing of its lock stays behind.
  void forget(const std::string& bookId);
};

}  // namespace voma
