// Fixture for the head cleaner: a fresh PC and the program's state as DOS
// loads it.
#pragma once

#include "headclean/command_line.h"
#include "tests/headclean/settings_compare.h"
#include "tests/machine_test.h"

class CleanerTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    headclean::settings = headclean::kLoadedSettings;
  }
};
