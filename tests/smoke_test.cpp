/*
 * Passes unconditionally, so a run shows only that the test binary builds, links and starts.
 */
#include <gtest/gtest.h>
#include "support/script.h"
TEST(Smoke, Builds) { SUCCEED(); }
