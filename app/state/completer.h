#pragma once
// The one-shot signal lives with the domain's common helpers, which the sync
// client's per-book section shares.
#include "domain/common/completer.h"
