// Precompiled once for every test unit that creates windows.
#pragma once

#include "Widgets.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"
