#pragma once
// A device on a headless surface whose screen (and back buffer) has the given size.

#include <gtest/gtest.h>

#include "gfx/device.h"

namespace sq::gfx {

constexpr DeviceColor kOpaqueBlack = MakeDeviceColor(255, 0, 0, 0);

class HeadlessDeviceTest : public testing::Test {
protected:
  void StartDevice(int width, int height) {
    std::string error;
    surface_ = HeadlessSurface::Create(width, height, error);
    ASSERT_TRUE(surface_) << error;
    device_ = Device::Create(*surface_, width, height, error);
    ASSERT_TRUE(device_) << error;
    device_->Clear(kOpaqueBlack);
  }
  DeviceColor Pixel(int x, int y) const { return device_->ReadPixels(x, y, 1, 1)[0]; }

  std::unique_ptr<HeadlessSurface> surface_;
  std::unique_ptr<Device> device_;
};

}  // namespace sq::gfx
