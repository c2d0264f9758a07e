#pragma once
// One QApplication on Qt's offscreen platform (no display needed) for the tests that drive real
// widgets and windows. It is made before the first test and destroyed before the program ends:
// a GUI application left to static destruction outlives the platform it runs on.

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace sqtest {

class GuiApplicationEnvironment : public testing::Environment {
public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

private:
  int argc_ = 1;
  char name_[16] = "mainwindow_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

inline testing::Environment* const GuiApplication =
    testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

}  // namespace sqtest
