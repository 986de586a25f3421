// The main function of every end-to-end suite: GoogleTest with the shared environment.
#include <gtest/gtest.h>

#include "e2e/support/e2e_environment.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ordavin::e2e::E2eEnvironment);
  return RUN_ALL_TESTS();
}
