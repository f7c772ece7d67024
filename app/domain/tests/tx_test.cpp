#include <gtest/gtest.h>
#include "domain/tx.h"
