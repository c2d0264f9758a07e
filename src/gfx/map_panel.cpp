/*
 * Gives the engine a native window with an OpenGL context, reports sizes in device pixels and
 * passes Qt's events to the handlers set from outside. CreateContext has to succeed first: without
 * a context MakeCurrent and SwapRegion return false, DefaultFramebuffer is 0 and SwapBuffers does
 * nothing.
 */
#include "gfx/map_panel.h"

#include <QOpenGLContext>
#include <QScreen>
#include <QSurfaceFormat>

#include "gfx/glx_sub_buffer.h"

namespace sq::gfx {
namespace {

int DevicePixels(int Logical, qreal Ratio) { return qRound(Logical * Ratio); }

}  // namespace

MapPanelWindow::MapPanelWindow(QWindow* Parent) : QWindow(Parent) {
  // Surface type and format must be set before create() in CreateContext, which makes the native
  // window from them.
  setSurfaceType(QSurface::OpenGLSurface);
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(0);
  format.setStencilBufferSize(0);
  setFormat(format);
}

// The body runs while the QWindow base still exists; context_ is destroyed after it, before the
// base.
MapPanelWindow::~MapPanelWindow() {
  if (context_)
    context_->doneCurrent();
}

bool MapPanelWindow::CreateContext(std::string& Error) {
  create();
  context_ = std::make_unique<QOpenGLContext>();
  context_->setFormat(requestedFormat());
  if (!context_->create()) {
    context_.reset();
    Error = "cannot create an OpenGL context on the map panel";
    return false;
  }
  const QSurfaceFormat actual = context_->format();
  // Qt may create a context older than requested, so the version is checked as two digits: 3.2
  // gives 32 and is refused, 4.6 gives 46.
  if (actual.majorVersion() * 10 + actual.minorVersion() < 33) {
    context_.reset();
    Error = "the map panel's OpenGL context is older than 3.3";
    return false;
  }
  return true;
}

bool MapPanelWindow::MakeCurrent() { return context_ && context_->makeCurrent(this); }

void MapPanelWindow::SetPresentedSize(int Width, int Height) {
  presentedWidth_ = Width;
  presentedHeight_ = Height;
}

int MapPanelWindow::Width() const {
  // Each dimension falls back on its own. A logical width of 801 at ratio 1.5 gives 1202 device
  // pixels.
  return presentedWidth_ > 0 ? presentedWidth_ : DevicePixels(width(), devicePixelRatio());
}

int MapPanelWindow::Height() const {
  return presentedHeight_ > 0 ? presentedHeight_ : DevicePixels(height(), devicePixelRatio());
}

int MapPanelWindow::ScreenWidth() const {
  const QScreen* s = screen();
  return s ? DevicePixels(s->size().width(), s->devicePixelRatio()) : Width();
}

int MapPanelWindow::ScreenHeight() const {
  const QScreen* s = screen();
  return s ? DevicePixels(s->size().height(), s->devicePixelRatio()) : Height();
}

unsigned MapPanelWindow::DefaultFramebuffer() const {
  return context_ ? context_->defaultFramebufferObject() : 0;
}

void MapPanelWindow::SwapBuffers() {
  if (context_)
    context_->swapBuffers(this);
}

bool MapPanelWindow::SwapRegion(int X, int Y, int Width, int Height) {
  // The copy acts on the drawable of the current context, which must be this window's.
  return context_ && QOpenGLContext::currentContext() == context_.get() &&
         GlxCopySubBuffer(X, Y, Width, Height);
}

bool MapPanelWindow::event(QEvent* Event) {
  // QWindow::event also dispatches exposeEvent and resizeEvent, so a handler that consumes those
  // events silences the expose and resize handlers too.
  if (eventHandler_ && eventHandler_(Event))
    return true;
  return QWindow::event(Event);
}

void MapPanelWindow::exposeEvent(QExposeEvent*) {
  // Qt also sends this event when the window gets hidden, where there is nothing to draw.
  if (isExposed() && exposeHandler_)
    exposeHandler_();
}

void MapPanelWindow::resizeEvent(QResizeEvent*) {
  if (resizeHandler_)
    resizeHandler_();
}

}  // namespace sq::gfx
