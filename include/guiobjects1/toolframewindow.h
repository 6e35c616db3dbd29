// TToolFrameWindow: the small frame with a tiny caption in which an object box that sits
// on no form floats. It is made by the box on its first Show (IWObjectBox::createFrame):
// owned by the application's main window (unowned without one), titled with the box's
// caption, the box as its client, shrinking to the client, a caption of 48 percent of
// the system's, the close box of a palette, hidden until the box shows it.
//
// Its messages: the minimum tracking size is 0 x 0; closing hides it (unless it is the
// application's main window, which closes as usual); a move tells the box its new
// position (IWObjectBox::FrameMoved) unless the box is moving the frame itself (the
// moving flag 0x0800, cleared once the position has changed); commands go to the tiny
// caption only.
//
// The frame belongs to its box: the box deletes it when it goes, and the frame lets go
// of the box (a published window belongs to its store object) before that.
#pragma once

#include "guiobjects1/oviui1_api.h"
#include "winlib/floatingframe.h"

class IWObjectBox;

class OVIUI1_API TToolFrameWindow : public TFloatingFrame {
 public:
  enum { kCaptionHeight = 48 };  // percent of the system caption height

  TToolFrameWindow(TWindow* parent, const char* title, IWObjectBox* box);

  // The box it holds, or null once it has let go of it.
  IWObjectBox* Box() const;
  // Lets go of the box without touching it (the box is being destroyed).
  void ReleaseBox();
  // Attr.X, Y, W, H from the window, when it has one.
  void RefreshAttr();

  LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode) override;
  void EvGetMinMaxInfo(MINMAXINFO& info);
  void EvClose();
  void EvMove(TPoint& clientOrigin);
  void EvWindowPosChanged(WINDOWPOS& pos);

  DECLARE_RESPONSE_TABLE(TToolFrameWindow);
};
