#include "hardware_key_status.h"

namespace voma {
namespace {

constexpr std::uint32_t kCancelled = 1223;  // ERROR_CANCELLED
constexpr std::uint32_t kUserCancelled = 0x80090036;
constexpr std::uint32_t kLockedOut = 0x8009802F;
constexpr std::uint32_t kPermission = 0x80090010;
constexpr std::uint32_t kBadKeyset = 0x80090016;
constexpr std::uint32_t kBadData = 0x80090005;
constexpr std::uint32_t kBadLength = 0x80090004;

}  // namespace

std::string hardwareKeyStatusWord(std::uint32_t code, KeyOperation operation) {
  switch (code) {
    case kCancelled:
    case kUserCancelled:
      return "cancel";
    case kLockedOut:
      return "lockout";
    case kPermission:
      return "failed";
    case kBadKeyset:  // no key: a seal made one, so an open's seal is from a lost key
    case kBadData:
    case kBadLength:
      return operation == KeyOperation::open ? "invalidated" : "failed";
    default:
      return "unavailable";
  }
}

}  // namespace voma
