#include "hosts/desktop/gl_window.h"

namespace spindle::desktop {

std::unique_ptr<GlWindow> GlWindow::Open(const GlWindowOptions& o, std::string* error) {
  std::unique_ptr<GlWindow> w(new GlWindow());
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= o.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  // Multisampled first; some drivers have no such configuration, so try again without.
  for (int samples : {o.samples, 0}) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                  o.height, flags);
    if (w->window_) {
      w->context_ = SDL_GL_CreateContext(w->window_);
      if (w->context_) break;
      SDL_DestroyWindow(w->window_);
      w->window_ = nullptr;
    }
    if (samples == 0) break;
  }
  if (!w->context_) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  w->vsync_ = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!o.vsync) SDL_GL_SetSwapInterval(0);
  // Seen as the events are queued, whoever reads them.
  SDL_AddEventWatch(&GlWindow::WatchEvent, w.get());
  return w;
}

int GlWindow::WatchEvent(void* self, SDL_Event* event) {
  auto* w = static_cast<GlWindow*>(self);
  if (event->type == SDL_WINDOWEVENT && event->window.windowID == SDL_GetWindowID(w->window_) &&
      (event->window.event == SDL_WINDOWEVENT_EXPOSED || event->window.event == SDL_WINDOWEVENT_SHOWN ||
       event->window.event == SDL_WINDOWEVENT_RESTORED))
    w->exposed_ = true;
  return 0;
}

bool GlWindow::TakeExposed() {
  const bool exposed = exposed_;
  exposed_ = false;
  return exposed;
}

GlWindow::~GlWindow() {
  SDL_DelEventWatch(&GlWindow::WatchEvent, this);
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
}

void GlWindow::DrawableSize(int* w, int* h) const { SDL_GL_GetDrawableSize(window_, w, h); }

}  // namespace spindle::desktop
