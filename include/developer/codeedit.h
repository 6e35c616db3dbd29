// TCodeEdit: the source pane of the method editor window, and the store's debugger.
//
// The window is the editor control (TKorvoEditSearch) in owner-drawn mode: the control
// asks its parent to draw each line, and the parent hands the request to DrawLine, which
// draws the line token by token in syntax colours, or as the next statement to run, or
// as a breakpoint line, or plainly when it is selected (codeeditdraw.cpp).
//
// It is also the Debugger: when the interpreter stops, stop() brings the method and line
// into view, says why in a box, and runs a nested message loop of the application until
// Continue (resume(): the store's message-loop goto names this loop) or Stop (the host
// sets RequestStop() first; stop() then throws TerminateExecution, which unwinds the
// run). In animate mode it pauses AnimateDelay milliseconds and returns at once.
//
// Lines. The editor shows a procedure's whole text, header included, and numbers its
// lines from 1; the debugger counts from 0 at the line after the header. TextLineOf and
// DebuggerLineOf convert between the debugger's lines and the text's lines counted from
// 0; every message and mark uses the editor's numbering.
//
// The "Execution History" window (TStackDialog) is one for every code editor: ShowHistory
// opens or raises it, each stop and the end of a run refresh it, Stop empties it.
//
// The host (the method editor window) says which procedure is shown and is told of
// changes, of the execution point and of the end of a run; its window must have a parent
// (the frame that a stop enables and focuses).
#pragma once

#include <windows.h>

#include <cstdint>

#include "developer/ovdev_api.h"
#include "owlext/korvoeditsearch.h"
#include "store/debugger.h"

struct KorvoDrawItem;
class InterObjRep;
class TStackDialog;

// The window that holds a TCodeEdit and plays the method editor's part.
class OVDEV_API TCodeEditHost {
 public:
  virtual ~TCodeEditHost();
  // The window the code editor lives in (its parent is the frame).
  virtual TWindow* HostWindow() = 0;
  // The procedure whose text is shown (null: none, or not a procedure).
  virtual MethodField* ShownProcedure() = 0;
  // The text changed (value 1); the host marks the member as needing a check.
  virtual void SetNeedsChecking(int value) = 0;
  // Show method (null: keep the member shown) of obj with textLine (from 0) selected,
  // the text being the debugger's suspended procedure.
  virtual void ShowExecutionPoint(InterObjRep* obj, const char* method, int textLine) = 0;
  // A run in which execution was suspended has ended: forget the execution marks.
  virtual void ExecutionEnded() = 0;
  // The debugger's notification (Debugger::Notification).
  virtual void DebuggerNotify(int what) = 0;
};

// The colour table's entries (foreground/background pairs).
enum CodeColour {
  kClrFore = 0,
  kClrBack = 1,
  kClrNextStmtFG = 6,
  kClrNextStmtBG = 7,
  kClrEnabledBreakFG = 8,
  kClrEnabledBreakBG = 9,
  kClrDisabledBreakFG = 10,
  kClrDisabledBreakBG = 11,
  kClrCommentFG = 12,
  kClrKeywordFG = 14,
  kClrIdentifierFG = 16,
  kClrStringFG = 18,
  kClrIntegerFG = 20,
  kClrFloatFG = 22,
  kClrOctalFG = 24,
  kClrHexFG = 26,
  kClrOperatorFG = 28,
  kNumSyntaxColors = 30
};
// An entry that gives no colour of its own: the normal text colour applies.
const COLORREF kNoColour = 0xFFFFFFFF;

class OVDEV_API TCodeEdit : public TKorvoEditSearch, public Debugger {
 public:
  // The window style bits: both scroll bars and the control's owner-drawn style.
  enum : uint32_t { kStyleBits = 0x00304280 };
  enum : int { kDefaultAnimateDelay = 100 };

  // A child of parent with id 1; host is told what the window does (both usually the
  // method editor window).
  TCodeEdit(TWindow* parent, TCodeEditHost* host);
  ~TCodeEdit() override;

  // The control, then the "Fixedsys" font, the four options and the normal colours.
  void SetupWindow() override;

  // --- Debugger callbacks ---
  void stop(StopPoint* sp) override;
  void resume() override;
  void showExecutionPoint() override;
  void executionEnded() override;
  void notify(int what) override;

  // --- for the host ---
  // The owner-draw requests of the control (KE_OD_DRAW / KE_OD_DELETE / KE_OD_MEASURE).
  // DrawLine answers 1 when it drew the line, 0 for a record without text.
  LRESULT DrawLine(const KorvoDrawItem& item);
  LRESULT ForgetLine(LPARAM) { return 0; }
  LRESULT MeasureLine(LPARAM) { return 0; }

  // Stop asked for: the next return of the nested loop ends the run.
  void RequestStop();
  bool StopRequested() const { return stopRequested_ != 0; }
  // The host window goes while execution is suspended here: the stop ends as Stop ends
  // it (its nested loop returns, the run unwinds). This object leaves the window tree and
  // lives until the stop has unwound, then the application deletes it.
  void Abandon();
  bool Abandoned() const { return abandoned_; }
  // The suspended procedure (asserts that execution is suspended).
  MethodField* SuspendedMethod() const;
  // Puts the caret on textLine (from 0) and, with select, marks that line.
  void GoToLine(int textLine, bool select);
  // Sets or removes the breakpoint of field on textLine (from 0): a line without a
  // statement stands for the next one that has one. False when nothing could be placed.
  bool ToggleBreakpoint(MethodField* field, int textLine);
  // Adds a watchpoint on condition (field null: everywhere); an empty text adds nothing.
  // A syntax error reaches the caller as the parser's exception.
  WatchPoint* AddWatchpoint(const char* condition, MethodField* field);
  // Shows the value of an expression in "Inspect results" (an object goes to the
  // "PropertyEditor" object instead); context null: the suspended frame's.
  void Inspect(const char* expression, Context* context);
  // Opens the one "Execution History" window on this debugger, or shows, raises and
  // refreshes it.
  void ShowHistory();
  // The history window of every code editor (null: none open).
  static TStackDialog* HistoryWindow() { return historyWindow_; }
  static void SetHistoryWindow(TStackDialog* window) { historyWindow_ = window; }

  // --- colours ---
  // Index outside 0..29: XAssert "type >=0 && type < numSyntaxColors", table unchanged.
  void SetColor(int index, COLORREF colour);
  COLORREF GetColor(int index) const;
  void ResetColors();
  static COLORREF DefaultColor(int index);
  static int AnimateDelay() { return animateDelay_; }
  static void SetAnimateDelay(int ms) { animateDelay_ = ms; }
  // Boolean: -1 on, 0 off; setting repaints this window.
  static long GetHighlightSyntax() { return highlightSyntax_; }
  void SetHighlightSyntax(long on);

  // Lines: the debugger's (from 0 after the header) and the text's (from 0).
  static int TextLineOf(int debuggerLine) { return debuggerLine + 1; }
  static int DebuggerLineOf(int textLine) { return textLine - 1; }

  // --- the one debugger of every code editor ---
  // The code editor brought up last is the store's debugger, holding every editor's stop
  // points. This one becomes it: it attaches when no debugger is, takes the stop points,
  // traps and attachment over from the attached code editor (later, when that one's run
  // is over, while a run it stopped in goes on), and stays detached when a debugger of
  // another kind is attached.
  void TakeOver();
  // The debugger whose stop points every editor shows and changes: the attached one, else
  // this.
  Debugger& StopPoints();
  const Debugger& StopPoints() const { return const_cast<TCodeEdit*>(this)->StopPoints(); }

  TCodeEditHost* Host() const { return host_; }
  int LoopIndex() const { return loopIndex_; }
  // The method editor's frame to the front and the focus in this window (its keys work).
  void TakeFocus();

 protected:
  void EnChange();

 private:
  void ShowStopReason(StopPoint* sp);
  void RunNestedLoop();
  // Abandoned: the stop ends here (the object condemned, the run terminated).
  void EndIfAbandoned();
  // A take-over that waited for the run to end, or the newest editor left when this one
  // goes (registry in codeeditdebugger.cpp).
  void TakeOverPending();
  void HandOverToNewest();
  static void Register(TCodeEdit* edit);
  static void Unregister(TCodeEdit* edit);
  // Every code editor draws the one debugger's stop points: all repaint when they change.
  static void RepaintEvery();
  void DrawMarked(HDC dc, const KorvoDrawItem& item, int from, BreakPoint* bp);
  void DrawTokens(HDC dc, const KorvoDrawItem& item, int from);

  TCodeEditHost* host_;
  int32_t stopRequested_ = 0;
  HFONT font_ = nullptr;
  COLORREF* colours_;
  int16_t loopIndex_ = 0;
  bool resumed_ = false;  // the plain loop's end when no application runs loops
  bool waiting_ = false;  // in the stop's nested loop
  bool abandoned_ = false;

  static int animateDelay_;
  static long highlightSyntax_;
  static TStackDialog* historyWindow_;

  DECLARE_RESPONSE_TABLE(TCodeEdit);
};
