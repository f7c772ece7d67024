#include "com_apartment.h"

#include <objbase.h>

namespace voma {

// Joining an apartment the thread is in already succeeds too, and is undone the same way.
ComApartment::ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment() {
  if (ok_) CoUninitialize();
}

}  // namespace voma
