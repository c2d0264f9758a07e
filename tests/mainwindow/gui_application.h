#pragma once
// One QApplication on Qt's offscreen platform (no display needed) for the tests that drive real
// widgets and windows, made when the first such case needs it and destroyed after the last test:
// a GUI application left to static destruction outlives the platform it runs on. The cases that
// start the whole program on the X display are a test program of their own (program_run.h): a
// process holds one Qt application.

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace sqtest {

class GuiApplicationEnvironment : public testing::Environment {
public:
  static QApplication& Application() {
    if (!app_) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    return *app_;
  }
  void TearDown() override { app_.reset(); }

private:
  static inline int argc_ = 1;
  static inline char name_[16] = "mainwindow_test";
  static inline char* argv_[2] = {name_, nullptr};
  static inline std::unique_ptr<QApplication> app_;
};

inline testing::Environment* const GuiApplicationCloser =
    testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

// A first base of a fixture whose members or tests use widgets.
struct WithGuiApplication {
  WithGuiApplication() { GuiApplicationEnvironment::Application(); }
};

}  // namespace sqtest
