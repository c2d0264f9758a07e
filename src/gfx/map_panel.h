#pragma once
// The map panel: a QWindow with its own OpenGL context, which the main window embeds with
// QWidget::createWindowContainer. The engine draws into it through the RenderSurface interface
// and presents synchronously; Qt's paint cycle plays no part.

#include <QWindow>

#include <functional>
#include <memory>
#include <string>

#include "gfx/render_surface.h"

class QOpenGLContext;

namespace sq::gfx {

class MapPanelWindow final : public QWindow, public RenderSurface {
public:
  explicit MapPanelWindow(QWindow* Parent = nullptr);
  ~MapPanelWindow() override;

  // Creates the native window and an OpenGL 3.3 core context on it. False, with the reason in
  // error, when no such context can be made.
  bool CreateContext(std::string& Error);

  // Called after the window's size changed (the main window then calls UpdateMapViewport).
  void SetResizeHandler(std::function<void()> Handler) { resizeHandler_ = std::move(Handler); }
  // Called when the window becomes visible or needs its contents again (draw a frame).
  void SetExposeHandler(std::function<void()> Handler) { exposeHandler_ = std::move(Handler); }
  // Sees every event of the window first (mouse, wheel, keys); returning true consumes it.
  void SetEventHandler(std::function<bool(QEvent*)> Handler) { eventHandler_ = std::move(Handler); }

  // Fixes the presented area at Width x Height device pixels whatever the window's size, so that
  // a video is drawn at its own size; 0 x 0 follows the window's size again.
  void SetPresentedSize(int Width, int Height);

  bool MakeCurrent() override;
  int Width() const override;
  int Height() const override;
  int ScreenWidth() const override;
  int ScreenHeight() const override;
  bool HasWindow() const override { return true; }
  unsigned DefaultFramebuffer() const override;
  void SwapBuffers() override;
  bool SwapRegion(int X, int Y, int Width, int Height) override;

protected:
  bool event(QEvent* Event) override;
  void exposeEvent(QExposeEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  std::unique_ptr<QOpenGLContext> context_;
  std::function<void()> resizeHandler_, exposeHandler_;
  std::function<bool(QEvent*)> eventHandler_;
  int presentedWidth_ = 0, presentedHeight_ = 0;
};

}  // namespace sq::gfx
