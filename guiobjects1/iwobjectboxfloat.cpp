// IWObjectBox: the box that sits on no form and floats in its own frame
// (TToolFrameWindow): the frame made on the first Show, showing and hiding it, its
// caption, moves from Basic and from the user's drags.
#include <windows.h>

#include "guiobjects1/iwobjectbox.h"
#include "guiobjects1/iwscreen.h"
#include "guiobjects1/scalerect.h"
#include "guiobjects1/toolframewindow.h"
#include "utils/xexception.h"
#include "winlib/applicat.h"

TToolFrameWindow* IWObjectBox::Frame() const { return dynamic_cast<TToolFrameWindow*>(Parent); }

TWindow& IWObjectBox::FrameOrBox() {
  if (TToolFrameWindow* f = Frame()) return *f;
  return *this;
}

void IWObjectBox::createFrame() {
  TApplication* app = GetApplicationObject();
  TWindow* owner = app ? app->GetMainWindow() : nullptr;
  auto* frame = new TToolFrameWindow(owner, Title, this);
  if (Parent != frame) utilsAssert("Parent", __FILE__, __LINE__);
  // A bar keeps the size it is given; a tool box fits its gadgets (LayoutSession).
  if (HintBoxType == HintBoxBar) frame->ClearFlag(wfShrinkToClient);
  frame->Attr.X = Attr.X;
  frame->Attr.Y = Attr.Y;
  if (Attr.W > 0 && Attr.H > 0) {
    frame->Attr.W = Attr.W;
    frame->Attr.H = Attr.H;
  }
  Attr.X = Attr.Y = 0;
  if (frame->HWindow) utilsAssert("Parent->HWindow == 0", __FILE__, __LINE__);
  frame->Create();
}

void IWObjectBox::destroyFrame() {
  TToolFrameWindow* frame = Frame();
  if (!frame) return;
  frame->ReleaseBox();
  delete frame;
}

void IWObjectBox::FrameMoved(int x, int y) {
  left_ = (int32_t)(x * IWScreen::TwipsPerPixelX());
  top_ = (int32_t)(y * IWScreen::TwipsPerPixelY());
  markChanged();
}

// ---- Basic ----

void IWObjectBox::imShow() {
  Attr.Style |= WS_VISIBLE;
  if (!Parent && !isEmbeddedBox()) createFrame();
  TToolFrameWindow* frame = Frame();
  // A frame whose window went with its owner's is made again.
  if (frame && !frame->HWindow) frame->Create();
  // A floating box without gadgets would be an empty frame: it stays hidden.
  TWindow& shown = FrameOrBox();
  if ((NumGadgets() > 0 || !frame) && Parent && shown.HWindow) shown.ShowWindow(SW_SHOWNORMAL);
  markChanged();
}

void IWObjectBox::imHide() {
  if (!Parent) return;
  TWindow& shown = FrameOrBox();
  if (shown.HWindow)
    shown.ShowWindow(SW_HIDE);
  else
    shown.Attr.Style &= ~(uint32_t)WS_VISIBLE;
  Attr.Style &= ~(uint32_t)WS_VISIBLE;
  markChanged();
}

void IWObjectBox::imBringToTop() {
  if (!Parent) return;
  TWindow& shown = FrameOrBox();
  if (shown.HWindow) ::BringWindowToTop(shown.HWindow);
}

void IWObjectBox::pdSetCaption(const char* caption) {
  IWWindow::pdSetCaption(caption);
  // Only a frame of the box's own takes the caption: a box given another parent keeps
  // it to itself.
  if (!storeObj() || isEmbeddedBox()) return;
  if (TToolFrameWindow* frame = Frame()) {
    frame->SetCaption(Title);
    if (frame->HWindow) frame->DoNCPaint();
  }
}

void IWObjectBox::imMove(float left, float top, float width, float height) {
  LongRect twips, pixels;
  moveRects(left, top, width, height, twips, pixels);  // refuses negative sizes
  const bool sameTwips =
      twips.left == left_ && twips.top == top_ && twips.width == width_ && twips.height == height_;
  left_ = twips.left;
  top_ = twips.top;
  width_ = twips.width;
  height_ = twips.height;
  // Whatever exists takes the rectangle: the frame (with or without its window), else
  // the box.
  const bool moved = moveWindowTo(FrameOrBox(), pixels);
  if (moved || !sameTwips) markChanged();
}
