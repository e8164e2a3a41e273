// Shared by the tests of the forms that save the configuration: each test
// runs inside a temporary working directory (the forms always write
// config.yaml there) with a fresh shared state, and a configuration folder
// of its own (the settings form reads and writes the start-at-login entry).
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "config/config.h"
#include "db/dbtest.h"
#include "eventlog/eventlog.h"
#include "state/state.h"

namespace kestrune::testing {

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) oldXdg_ = v;
    setenv("XDG_CONFIG_HOME", dir_.file("xdg").c_str(), 1);
    state::ResetForTest();
    eventlog::ResetForTest();
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    if (oldXdg_) setenv("XDG_CONFIG_HOME", oldXdg_->c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
    state::ResetForTest();
    eventlog::ResetForTest();
  }
  // c becomes the running configuration and the test's base.
  void publish(const config::Config& c) {
    base_ = c;
    state::SetConfig(base_);
  }
  bool saved() const { return std::filesystem::exists(dir_.file("config.yaml")); }

  TempDir dir_;
  std::filesystem::path old_;
  std::optional<std::string> oldXdg_;
  config::Config base_;
};

}  // namespace kestrune::testing
