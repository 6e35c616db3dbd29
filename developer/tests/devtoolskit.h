// What the tests of the developer environment sample share: ovrun.exe run on the samples
// in a scratch folder with its boxes answered, and a person's mouse and keys on that
// process's windows (SendInput), the saved file read back as text.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace devtoolskit {

// The edited form's caption in formdemo.obo.
extern const char kFormCaption[];

// Grid steps of the glass, in pixels, at start.
const int kGrid = 10;

// A control's rectangle in its parent's client coordinates, and as "x,y wxh".
RECT PlaceOf(HWND control);
std::string Where(HWND control);

// Waits up to timeoutMs until the control's left and top are x and y.
bool WaitForPlace(HWND control, int x, int y, DWORD timeoutMs = 5000);

// A screen point of the window's client area, dx and dy from its top left.
POINT ScreenPoint(HWND window, int dx, int dy);

// A press at from, moves to to in steps, a release: a drag the glass tracks.
bool Drag(POINT from, POINT to);

// A press and release at a screen point, as a person clicks.
bool ClickAt(POINT p);

HWND WaitForButton(HWND form, const std::string& text, DWORD timeoutMs = 5000);

// The shown top-level window of process pid whose caption starts with prefix, or null.
HWND TopLevelOf(DWORD pid, const std::string& prefix);

// Waits until process pid shows a box (other than the menu editor) and it is answered.
void AwaitBox(DWORD pid);

// Keys typed for text (letters, digits, spaces), Shift for capitals.
void Type(const std::string& text);

// Waits until a check box shows ticked (its own answer, BM_GETCHECK): a real click on it is
// seen before a command posted after it.
bool WaitForTicked(HWND box, DWORD timeoutMs = 3000);

// A control's text, asked of the window itself; and a wait for it.
std::string TextOf(HWND window);
bool WaitForText(HWND window, const std::string& text, DWORD timeoutMs = 5000);

// Clicks into an edit field and replaces its text by keys, as a person does.
bool TypeInto(HWND field, const std::string& text);

// A box's answer: boxes captioned from prefix on get button id, in the order given.
struct BoxAnswer {
  std::string prefix;
  int id;
};

// Runs ovrun.exe with args in dir, answering its boxes (but those captioned as in
// leave; those in answers as given there, the others with their default button), while
// drive works its windows from another thread; drive's report goes to seen.
testkit::ProcessOutcome RunDriven(const std::string& args, const std::string& dir,
                                  const std::vector<std::string>& leave,
                                  const std::function<std::string()>& drive, std::string& seen,
                                  const std::vector<BoxAnswer>& answers = {});

// formdemo.obo and devtools.obo copied into the test's folder.
bool CopySamples(const testkit::TestDataDir& dir);

// A path in the build's artefact folder (screenshots of failures).
std::string Artefact(const std::string& name);

// A failed step ("ok" is none) ends the environment at once, after a screenshot named
// artefact, so that the run does not wait for Quit.
std::string EndIfFailed(const std::string& seen, const char* artefact);

// Presses the named command of the running environment (found by its first caption, or
// on tools).
bool Press(const std::string& command);
bool PressOn(HWND tools, const std::string& command);

// The environment's windows as a session starts: its own form, the edited form and
// Button1 on it, "" in error when one is missing.
struct Session {
  HWND tools = nullptr, form = nullptr, button1 = nullptr;
  DWORD pid = 0;
  std::string error;
};

Session StartSession(const std::string& buttonCaption = "Click me");

// Drags the control three grid steps right and two down; "" when it moved so.
std::string MoveThreeRightTwoDown(HWND control);

bool WriteWholeFile(const std::string& path, const std::string& text);

// The number of direct child windows of parent.
int ChildCount(HWND parent);

// The child (at any depth) with control id id, or null.
HWND ChildById(HWND parent, int id);

// The control selected by a click and one of its properties set in the property editor
// of process pid, as a person does: its row in the sheet opened, the first property
// chosen, the name and the value typed, Return. shownAs is the name the editor's name
// line shows for the control; "" when the value was sent, else what went wrong.
std::string SetProperty(DWORD pid, HWND control, const std::string& shownAs, const std::string& name,
                        const std::string& value);

// The debugger of the running environment: the method editor's code editor of process
// pid (null without one); a wait for a stop there (a line in the execution colour); the
// debugger's stop button ("Terminate current execution" on its tool bar) clicked; a wait
// until no line keeps the execution colour; and Continue (F5 in the code editor).
HWND CodeEditorOf(DWORD pid);
bool WaitForStop(DWORD pid, DWORD timeoutMs = 10000);
bool ClickStopButton(DWORD pid);
bool WaitForStopEnded(DWORD pid, DWORD timeoutMs = 5000);
bool ContinueAtStop(DWORD pid);

// The first lines of a fixture module beside the environment: the libraries of forms and
// of the editors published.
extern const char kFixtureHead[];

// Runs the environment over formdemo.obo with the module file fixture beside it, whose
// form is captioned "Stop fixture", answering the save question No. drive works the
// session (given the edited form's client area and the fixture's form) and answers "" when
// all went well, else what went wrong; then "Quit" is pressed. The report goes to seen
// ("ok" when all went well); a failure's screenshot is named artefact.
testkit::ProcessOutcome RunWithFixture(const testkit::TestDataDir& dir, const std::string& fixture,
                                       const std::function<std::string(const Session&, HWND, HWND)>& drive,
                                       std::string& seen, const char* artefact);

// A module whose form's button ("Fail", on the form captioned "Error fixture") calls a
// native function that fails one of the product's assertions: the launcher's
// program-error box.
extern const char kErrorFixture[];

// The DevTools form's line naming the selected controls ("Selected: ..."), or null; and a
// wait until it names exactly the controls names (in any order: a band selects in the
// window order).
HWND SelectionLine(HWND tools);
bool WaitForSelected(HWND tools, std::vector<std::string> names, DWORD timeoutMs = 5000);

// The reconstruction block of an embedded control ("With .Name" up to its "End With");
// "" when there is none.
std::string BlockOf(const std::string& text, const std::string& control);

}  // namespace devtoolskit
