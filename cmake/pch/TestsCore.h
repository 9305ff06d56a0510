// Precompiled once for every test unit without a display; the Qt printers are
// part of it because a precompiled header must come before any other include.
#pragma once

#include "Core.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"
