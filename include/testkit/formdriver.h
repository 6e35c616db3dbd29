// Driving another program's forms from outside, as a person would: find a form's frame
// window by its caption, press one of its buttons, watch its caption, close it through
// the system menu. Used by the end-to-end tests and by the demo script's helper program
// (ovformdrive.exe). Nothing here waits for a person; every wait has a limit.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace testkit {

// The visible top-level window of class "OrvanelForm" whose caption is caption, waiting
// up to timeoutMs for it to appear; null when none did.
HWND WaitForForm(const std::string& caption, DWORD timeoutMs = 30000);

// The child window of class "Button" (at any depth) whose text is text, or null.
HWND FindButton(HWND form, const std::string& text);

// The first child window of class cls (at any depth, the class ignoring case), or null.
HWND FindChildOfClass(HWND parent, const char* cls);

// Presses and releases the left button at the centre of window (posted mouse messages,
// so that the press does not depend on which window is on top of the display).
bool ClickCentre(HWND window);

// The first top-level window of process pid (shown or hidden) that match accepts, or
// null: a program's own windows when others run beside it.
HWND FindTopLevelOf(DWORD pid, const std::function<bool(HWND)>& match);

// The window's class name.
std::string ClassOf(HWND window);

// The window's caption.
std::string CaptionOf(HWND window);

// The window's text asked of the window itself (WM_GETTEXT, at most 2 s): also the text
// of another program's edit control, which CaptionOf does not reach.
std::string TextOf(HWND window);

// Waits up to timeoutMs for a child window of form (at any depth) whose text (TextOf) is
// text; that window, or null.
HWND WaitForChildText(HWND form, const std::string& text, DWORD timeoutMs = 10000);

// Waits up to timeoutMs until the window's caption is caption (true) or the window goes.
bool WaitForCaption(HWND window, const std::string& caption, DWORD timeoutMs = 10000);

// The line (from 0) of an edit control that the screen shows drawn in colour at the
// lines' start, or -1: one line so coloured, its band one line high, the rows above it
// counting the lines before it. The screen is captured, so another program's window
// counts as drawn there.
int ColouredLine(HWND edit, COLORREF colour);

// Asks the form to close as its system menu's Close does (a posted WM_SYSCOMMAND
// SC_CLOSE).
bool CloseForm(HWND form);

}  // namespace testkit
