#pragma once
// A fresh, empty folder under the temporary folder for one test, removed with all it holds
// when the test ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/WinTestSupport.h"

namespace vlttest {

// <temp>\<prefix>-<test name>-<process id>, emptied first if an earlier run left it behind.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    path_ = std::string(temp) + prefix + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
            std::to_string(::GetCurrentProcessId());
    RemoveTree(path_);
    EXPECT_TRUE(::CreateDirectoryA(path_.c_str(), nullptr)) << path_;
  }
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vlttest
