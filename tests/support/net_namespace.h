// Whether this test program runs in a network namespace of its own (made by
// the test main before anything else). Tests that bind fixed loopback ports
// (the pipes follow their descriptors, alike in every process) or that let
// traffic leave 127.0.0.0/8 need one; without it they are skipped.
#pragma once
#include <gtest/gtest.h>

bool test_in_own_network_namespace();

#define SKIP_WITHOUT_OWN_NETWORK_NAMESPACE()                                          \
  do {                                                                                \
    if (!test_in_own_network_namespace())                                             \
      GTEST_SKIP() << "needs a network namespace of its own, which this host refused"; \
  } while (0)
