// Class registration, window creation and destruction.
#include "edwindow.h"

#include "edcaret.h"
#include "edfile.h"
#include "edfont.h"
#include "edformat.h"
#include "edkeys.h"
#include "edlines.h"
#include "edmem.h"
#include "edownerdraw.h"
#include "edoptions.h"
#include "edrecord.h"
#include "edrefill.h"
#include "edstate.h"
#include "edundo.h"
#include "edview.h"
#include "editor/korvoedit.h"

using namespace ked;

// Registers the editor's window class with its shared state, and builds and tears down the record
// behind a window. InitEditor has to succeed first, since it creates the pick buffer and word
// delimiters. create_window then makes the record, loads the text, attaches the record to the
// window and lays out the view; destroy_window undoes this, and shutdown_library releases what the
// windows share.
int WINAPI KorvoEditorVersion(void) { return 1; }

int WINAPI InitEditor(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = EditorWndProc;
  // Room for one pointer per window: create_window stores the record there at offset 0.
  wc.cbWndExtra = sizeof(EditorRecord*);
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = KORVOEDIT_CLASS;
  if (!RegisterClassA(&wc)) return 0;
  g_instance = instance;
  default_word_delimiters();
  g_pickBuffer = static_cast<EditorRecord*>(alloc_zeroed(sizeof(EditorRecord)));
  g_dbcsEnabled = GetSystemMetrics(SM_DBCSENABLED);
  g_initialised = 1;
  return 1;
}

namespace ked {

void shutdown_library() {
  if (!g_initialised) return;
  UnregisterClassA(KORVOEDIT_CLASS, g_instance);
  // The lines go first, because freeing them needs the pick buffer's record.
  if (g_pickBuffer) free_list(g_pickBuffer, g_pickBuffer->firstLine);
  free_block(g_pickBuffer);
  g_pickBuffer = nullptr;
  macro_forget();
  free_refill_scratch();
  g_initialised = 0;
}

namespace {

// The creation parameter is taken as a file name unless the settings file says to ignore it; a
// null or empty name becomes the default one.
const char* creation_file_name(const CREATESTRUCTA* create) {
  const char* name = static_cast<const char*>(create->lpCreateParams);
  if (GetPrivateProfileIntA(kSettingsSection, "IgnoreCreateParams", 0, kSettingsFile)) name = nullptr;
  return name && *name ? name : "Untitled";
}

EditorRecord* make_record() {
  EditorRecord* rec = static_cast<EditorRecord*>(alloc_zeroed(sizeof(EditorRecord)));
  if (!rec) return nullptr;
  rec->id = ++g_recordCounter;
  // New records go to the front of the process-wide list, which destroy_window searches by id.
  rec->nextRecord = g_records;
  g_records = rec;
  rec->markLow = kNoMarkLow;
  // This may be null when memory is short; the recording functions check for it, so the window
  // then works without undo.
  rec->undo = undo_create();
  read_settings(rec);
  return rec;
}

void make_view(EditorRecord* rec) {
  ViewRecord* view = static_cast<ViewRecord*>(alloc_zeroed(sizeof(ViewRecord)));
  rec->view = view;
  if (!view) return;
  view->marginLeft = rec->options.LeftOffset;
  view->marginTop = rec->options.TopOffset;
  view->marginRight = rec->options.RightOffset;
  view->marginBottom = rec->options.BottomOffset;
  view->firstLine = rec->firstLine;
  view->firstNumber = 1;
  view->editor = rec;
}

void set_colours(EditorRecord* rec) {
  rec->textColour = GetSysColor(COLOR_WINDOWTEXT);
  rec->windowColour = GetSysColor(COLOR_WINDOW);
  rec->selectedTextColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
  rec->selectionColour = GetSysColor(COLOR_HIGHLIGHT);
  rec->windowBrush = CreateSolidBrush(rec->windowColour);
  rec->selectionBrush = CreateSolidBrush(rec->selectionColour);
}

}  // namespace

LRESULT create_window(HWND wnd, const CREATESTRUCTA* create) {
  g_creatingWindow = wnd;
  const char* name = creation_file_name(create);
  EditorRecord* rec = make_record();
  if (!rec) {
    g_creatingWindow = nullptr;
    return 0;
  }
  rec->caret.flags = CARET_ABSENT;
  LONG style = create->style;
  // Style bits are applied after read_settings has filled the options, so they add to the stored
  // settings and never switch one off.
  if (style & ES_KE_OWNERDRAWN) {
    rec->state |= ST_OWNER_DRAWN;
    rec->options.OwnerDrawn |= 1;
  }
  if (style & ES_KE_FORMATTED) {
    rec->state |= ST_FORMATTED;
    make_format_table(rec);
  }
  rec->wnd = wnd;        // the parent hears of the load's progress
  build_tab_stops(rec);  // the reader expands tabs to the stops
  load_at_creation(rec, name);
  // Loading can itself turn the window into a formatted one; the style is then brought into line
  // with the state.
  if ((rec->state & ST_FORMATTED) && !(style & ES_KE_FORMATTED))
    SetWindowLongA(wnd, GWL_STYLE, GetWindowLongA(wnd, GWL_STYLE) | ES_KE_FORMATTED);
  // The steps below take firstLine as the current line and as the top of the view, so an empty
  // file must have a line by now.
  ensure_line(rec);
  if (!rec->fileName) rec->fileName = copy_string(name);
  rec->currentLine = rec->firstLine;
  rec->lineNumber = 1;
  ++rec->positionChanges;

  SetWindowLongPtrA(wnd, 0, reinterpret_cast<LONG_PTR>(rec));
  make_view(rec);
  rec->lineHeight = 14;
  set_colours(rec);
  rec->font = choose_font(rec);
  // Needs the font chosen just before, and must precede layout, which divides by the measures.
  measure_font(rec);
  if (rec->state & ST_FORMATTED) set_default_format(rec);
  layout(rec);
  build_tab_stops(rec);
  rec->classCursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(wnd, GCLP_HCURSOR));

  if (style & ES_KE_READONLY) rec->state |= ST_READ_ONLY;
  if ((style & ES_KE_OWNERDRAWN) && g_pickBuffer) g_pickBuffer->state |= ST_OWNER_DRAWN;
  if (style & ES_KE_OWNERDRAWN) cmd_measure_all(rec);
  if (style & WS_VSCROLL) rec->options.ScrollBars |= 1;
  if (style & WS_HSCROLL) rec->options.ScrollBars |= 2;
  g_creatingWindow = nullptr;
  return 1;
}

void destroy_window(HWND wnd) {
  EditorRecord* rec = record_of(wnd);
  if (!rec) return;
  // The walk keeps the address of the link and not of the record, so the first record is unhooked
  // in the same way as one further on.
  for (EditorRecord** link = &g_records; *link; link = &(*link)->nextRecord) {
    if ((*link)->id == rec->id) {
      *link = rec->nextRecord;
      break;
    }
  }
  // Done while the record is still whole, as are the calls after it that need its lines, tables
  // and history; the record's own block is freed last.
  caret_focus_lost(rec);
  free_list(rec, rec->firstLine);
  free_format_table(rec);
  undo_free(rec->undo);
  if (rec->windowBrush) DeleteObject(rec->windowBrush);
  if (rec->selectionBrush) DeleteObject(rec->selectionBrush);
  free_block(rec->view);
  free_block(rec->fileName);
  free_block(rec);
  // The window must not keep a pointer to the freed record.
  SetWindowLongPtrA(wnd, 0, 0);
}

}  // namespace ked
