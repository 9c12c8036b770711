// Base fixture: every test starts on a fresh in-memory PC.
#pragma once

#include <gtest/gtest.h>

#include "platform/host/fake_machine.h"

class MachineTest : public testing::Test {
 protected:
  void SetUp() override { platform::ResetMachine(); }
  void TearDown() override { EXPECT_TRUE(machine().faults.empty()) << machine().faults.front(); }
  static platform::FakeMachine& machine() { return platform::TheMachine(); }
};
