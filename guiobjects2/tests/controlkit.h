// What the control tests of oviui2 share: oviui1's form kit with oviui2 published once,
// forms whose controls log their events, and a control's window style.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "formkit.h"
#include "guiobjects1/iwscreen.h"
#include "guiobjects2/iwedit.h"
#include "guiobjects2/iwstatic.h"

namespace controlkit {

using namespace formkit;

inline void Published() {
  TestApp();
  static bool once = [] {
    ObjectStore::PublishObjectDLL("oviui2");
    return true;
  }();
  (void)once;
}

// Handlers of control name that append "<event>," to the form's Events for each event
// given (without arguments: Click, DblClick, Change, GotFocus, LostFocus, Setup; with
// them: MouseDown, MouseUp).
inline std::string ControlLogging(const std::string& name, std::initializer_list<const char*> events) {
  std::string text;
  for (const char* e : events) {
    std::string ev(e);
    std::string args = ev == "MouseDown" || ev == "MouseUp"
                           ? "(button As Integer, shift As Integer, x As Single, y As Single)"
                           : "()";
    text += "  Sub " + name + "_" + ev + args + "\n    Events = Events & \"" + ev + ",\"\n  End Sub\n";
  }
  return text;
}

// A form with one control of class cls named name, which logs the events given.
inline IWForm* FormWith(const std::string& form, const char* cls, const std::string& name,
                        std::initializer_list<const char*> events, const std::string& more = "") {
  Published();
  return MakeForm(form,
                  "  Type " + name + " From " + cls + "\n  End Type\n" + more + ControlLogging(name, events));
}

// The log of a form without activation and focus events, which depend on what else
// runs on the display.
inline std::string Events(IWForm* f) {
  std::string log = LogWithoutActivation(f);
  for (const char* ev : {"GotFocus,", "LostFocus,"})
    for (size_t at; (at = log.find(ev)) != std::string::npos;) log.erase(at, strlen(ev));
  return log;
}

// Lets the window system deliver what is pending through the application's loop, which
// offers each message to the published windows first (their left-button events).
inline void AppPump(DWORD ms = 60) {
  DWORD start = GetTickCount();
  do {
    TestApp().PumpWaitingMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount() - start < ms);
  TestApp().PumpWaitingMessages();
}

// A stream block as lower-case hexadecimal, two digits a byte.
inline std::string Hex(const Bytes& b) {
  std::string s;
  char two[4];
  for (uint8_t c : b) {
    snprintf(two, sizeof two, "%02x", c);
    s += two;
  }
  return s;
}

// What the Basic object at path writes with "TextUnload" (which must answer True), each
// line after indent.
inline std::string TextUnloadOf(const std::string& path, const char* indent = "    ") {
  BasicOutcome out = BasicRunner::CompileAndRun("Function F() As String\n  Dim s As String\n  Dim r As Integer\n  r = " +
                                                    path + ".TextUnload(\"" + indent +
                                                    "\", s)\n  F = r & \"|\" & s\nEnd Function\n",
                                                "F");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(0u, out.result.find("-1|")) << out.result;
  return out.result.size() > 3 ? out.result.substr(3) : "";
}

inline uint32_t StyleOf(TWindow* w) { return (uint32_t)GetWindowLongA(w->HWindow, GWL_STYLE); }

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

// A name no earlier call of this program gave: stem and a count.
inline std::string Unique(const char* stem) {
  static int n = 0;
  return std::string(stem) + std::to_string(++n);
}

// Pixels as a control's drawing units (twips: a control has no scale of its own).
inline std::string X(int px) { return std::to_string((int)(px * IWScreen::TwipsPerPixelX())); }
inline std::string Y(int px) { return std::to_string((int)(px * IWScreen::TwipsPerPixelY())); }

// A shown form with one control of class cls and native class T, 200 by 150 pixels,
// whose events named are logged (FormWith's arguments).
template <class T>
struct ShownControl {
  IWForm* form = nullptr;
  T* control = nullptr;
  std::string n;  // the control's full name, for Basic
  HWND hwnd() const { return control ? control->HWindow : nullptr; }
};

// Makes the form (a unique name from stem, background back), places the control named
// name, shows the form in front and lets it paint.
template <class T>
ShownControl<T> ShowOne(const char* stem, const char* cls, const char* name, COLORREF back,
                        std::initializer_list<const char*> events = {}, const std::string& more = "") {
  ShownControl<T> s;
  s.form = FormWith(Unique(stem), cls, name, events, more);
  if (!s.form) return s;
  s.form->pdSetBackColor(back);
  s.control = Embedded<T>(s.form, name);
  if (!s.control) return s;
  s.control->imMove(150, 150, 200 * IWScreen::TwipsPerPixelX(), 150 * IWScreen::TwipsPerPixelY());
  s.form->imShow();
  SetForegroundWindow(s.form->HWindow);
  AppPump(150);
  s.n = s.form->storeObj()->fullName() + "." + name;
  return s;
}

}  // namespace controlkit
