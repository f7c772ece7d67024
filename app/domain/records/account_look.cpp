/*
 * Maps each account type to its default icon and colour.
 */
#include "domain/records/account_look.h"

namespace voma {

AccountLook accountTypeLook(AccountType type) {
  switch (type) {
    case AccountType::cash:
      return {"coins", 0xffc8924a};
    case AccountType::credit:
      return {"card", 0xff3d8b8b};
    case AccountType::debit:
      return {"folder", 0xffd4a04a};
    case AccountType::invest:
      return {"diamond", 0xff3d8b8b};
    case AccountType::virtual_:
      return {"globe", 0xff3d8b8b};
    case AccountType::platform:
      return {"storefront", 0xff3d8b8b};
    case AccountType::liability:
      return {"minus-circle", 0xffc43c3c};
    case AccountType::receivable:
      return {"plus-circle", 0xffc43c3c};
  }
  // Reached only by a value outside the enum, which looks like cash. The switch has no default, so
  // compilers can warn about an unhandled type.
  return {"coins", 0xffc8924a};
}

}  // namespace voma
