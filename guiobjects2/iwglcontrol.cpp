// IWGlControl: the published "GLControl": opengl32 taken by name, the pixel format, the
// rendering context and its release, the 3-3-2 palette, Paint and Resize.
#include "guiobjects2/iwglcontrol.h"

#include <cstring>
#include <vector>

#include "guiobjects2/dllinstance.h"
#include "iwglcontrol_screen.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "winlib/module.h"

// Gives a window its own OpenGL rendering context and leaves the drawing to Basic, which is called
// through the Paint and Resize events. SetupWindow chooses the pixel format, builds a palette if
// the device needs one and creates the context; CleanupWindow undoes this while the window still
// exists. The WGL entry points are looked up once and shared by all controls of the process.
// Without them, or without a format, context_ stays null, and the handlers test for that before
// they use GL. A null palette_ likewise turns the palette messages into no-ops.
Faultp<InterObjRep>* IWGlControl::PO_Object = nullptr;
const POClassRow& IWGlControl::PO_Row() { return DllInstance::Row(kOviui2GLControl); }

// Own entries, then the control's search.
DEFINE_RESPONSE_TABLE1(IWGlControl, IWControl)
EV_WM_PAINT, EV_WM_SIZE, EV_WM_PALETTECHANGED, EV_WM_QUERYNEWPALETTE, END_RESPONSE_TABLE;

namespace {

GlEntryPoints g_gl = {};
// Records that a load was tried, not that it worked: after a failure Gl() hands out the empty
// table and does not search again.
bool g_glLoaded = false;
// When set, it takes the place of ::ChoosePixelFormat in setupPixelFormat; null means the system's
// function.
IWGlControl::ChooseFormatFn g_choose = nullptr;

// The context-creating entry points and the one marking availability.
template <class F>
void Take(HMODULE lib, const char* name, F& out) {
  // A name the library lacks gives null here, which LoadGl tests once all five are taken.
  out = reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(lib, name)));
}

// The twelve system colours of the 8-bit 3-3-2 palette, at their fixed indices.
struct SystemEntry {
  uint8_t index, red, green, blue;
};
const SystemEntry kSystemColours[12] = {
    {3, 128, 0, 0},       {24, 0, 128, 0},      {27, 128, 128, 0},    {64, 0, 0, 128},
    {67, 128, 0, 128},    {88, 0, 128, 128},    {173, 192, 192, 192}, {181, 192, 220, 192},
    {236, 166, 202, 240}, {247, 255, 251, 240}, {164, 160, 160, 164}, {91, 128, 128, 128},
};

// Levels are spread evenly over 0 to 255 as v * 255 / (2^bits - 1), rounded: level 3 of three bits
// is 765 / 7, or 109.
const uint8_t kOneBit[2] = {0, 255};
const uint8_t kTwoBits[4] = {0, 85, 170, 255};
const uint8_t kThreeBits[8] = {0, 36, 73, 109, 146, 182, 219, 255};

}  // namespace

bool IWGlControl::LoadGl(const char* library) {
  g_glLoaded = true;
  // Emptying the table first means that a failed second load leaves no pointers from an earlier
  // library.
  g_gl = GlEntryPoints{};
  HMODULE lib = ::LoadLibraryA(library);
  if (!lib) return false;  // the library stays loaded for the process once found
  Take(lib, "wglCreateContext", g_gl.createContext);
  Take(lib, "wglDeleteContext", g_gl.deleteContext);
  Take(lib, "wglGetCurrentContext", g_gl.getCurrentContext);
  Take(lib, "wglGetCurrentDC", g_gl.getCurrentDC);
  Take(lib, "wglMakeCurrent", g_gl.makeCurrent);
  // Availability means all five: a partial set counts as none.
  if (!g_gl.createContext || !g_gl.deleteContext || !g_gl.getCurrentContext || !g_gl.getCurrentDC)
    g_gl.makeCurrent = nullptr;
  return g_gl.makeCurrent != nullptr;
}

const GlEntryPoints& IWGlControl::Gl() {
  if (!g_glLoaded) LoadGl("opengl32.dll");
  return g_gl;
}

void IWGlControl::SetChooseFormat(ChooseFormatFn fn) { g_choose = fn; }

IWGlControl::IWGlControl(IUnknown* outer) : POClass(outer) {
  if (DllInstance::Module()) SetModule(DllInstance::Module());
  Attr.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

IWGlControl::~IWGlControl() = default;

void IWGlControl::PO_DeclareFields(SignatureRep& sig) {
  // Loads the library while the class is being declared, before a window needs it.
  Gl();
  PO_Property(sig, "hDC", kTypeLong, nullptr, &IWGlControl::pdGethDC);
  PO_Property(sig, "hRC", kTypeLong, nullptr, &IWGlControl::pdGethRC);
  PO_Method(sig, "Sub WglMakeCurrent()", &IWGlControl::imWglMakeCurrent);
  PO_Event(sig, "Event Resize()");
  PO_Event(sig, "Event Paint()");
  PO_DeclareFocusAndKeyEvents(sig);
}

void IWGlControl::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the control's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IWGlControl::clone(const IInterObj& source) {
  if (dynamic_cast<const IWGlControl*>(&source)) IWControl::clone(source);
}

// ---- the window ----

void IWGlControl::GetWindowClass(WNDCLASSA& wc) {
  IWControl::GetWindowClass(wc);
  wc.hInstance = GetModule() ? GetModule()->GetInstance() : ::GetModuleHandleA(nullptr);
  wc.lpszClassName = kClassName;
  // An own DC lasts as long as the window, so each GetDC(HWindow) in this class returns the same
  // context, with its pixel format and selected palette intact, and ReleaseDC has no effect on it.
  wc.style |= CS_OWNDC;
}

// This is a wish, not a guarantee: ChoosePixelFormat returns the nearest format the device has, so
// createRGBPalette reads back the real one.
PIXELFORMATDESCRIPTOR IWGlControl::RequestedFormat() {
  PIXELFORMATDESCRIPTOR pfd;
  std::memset(&pfd, 0, sizeof pfd);
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 32;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor is 40 bytes on both builds");

void IWGlControl::SetupWindow() {
  HDC dc = ::GetDC(HWindow);
  // wglCreateContext needs a DC whose pixel format is already set, hence the order. If no format
  // is found, the window still opens, without a context.
  if (GlAvailable() && setupPixelFormat()) {
    context_ = Gl().createContext(dc);
    if (context_) Gl().makeCurrent(dc, context_);
  }
  IWControl::SetupWindow();
  EvQueryNewPalette();
}

bool IWGlControl::setupPixelFormat() {
  HDC dc = ::GetDC(HWindow);
  PIXELFORMATDESCRIPTOR pfd = RequestedFormat();
  int format = g_choose ? g_choose(dc, &pfd) : ::ChoosePixelFormat(dc, &pfd);
  if (format == 0) {
    // Through the application's box, which a headless run answers.
    StoreApplication::MessageBox(nullptr, "ChoosePixelFormat failed", "Error", 0);
    return false;
  }
  // Finding no format is reported and survived, but failing to set a chosen one is raised as an
  // error.
  if (!::SetPixelFormat(dc, format, &pfd)) ThrowSystemError(0, "GlError");
  createRGBPalette();
  return true;
}

uint8_t IWGlControl::ComponentFromIndex(unsigned index, unsigned bits, unsigned shift) {
  // Widths without a level table give 0, so a format lacking a component gets black for it.
  if (bits < 1 || bits > 3) return 0;
  // For index 181 with three bits at shift 3, 181 >> 3 is 22 and 22 & 7 is 6, which the three-bit
  // table turns into 219.
  unsigned v = (index >> shift) & ((1u << bits) - 1);
  switch (bits) {
    case 1:
      return kOneBit[v];
    case 2:
      return kTwoBits[v];
    default:
      return kThreeBits[v];
  }
}

void IWGlControl::PaletteEntries(const PIXELFORMATDESCRIPTOR& pfd, PALETTEENTRY* out, unsigned count) {
  for (unsigned i = 0; i < count; i++) {
    out[i].peRed = ComponentFromIndex(i, pfd.cRedBits, pfd.cRedShift);
    out[i].peGreen = ComponentFromIndex(i, pfd.cGreenBits, pfd.cGreenShift);
    out[i].peBlue = ComponentFromIndex(i, pfd.cBlueBits, pfd.cBlueShift);
    out[i].peFlags = 0;
  }
  // The fixed indices fit just this layout, with red in the lowest three bits, green in the next
  // three and blue in the top two; other formats keep the computed colours.
  if (pfd.cColorBits == 8 && count == 256 && pfd.cRedBits == 3 && pfd.cRedShift == 0 && pfd.cGreenBits == 3 &&
      pfd.cGreenShift == 3 && pfd.cBlueBits == 2 && pfd.cBlueShift == 6) {
    // Index 67 is red level 3 and blue level 1, computed as (109, 0, 85); the table replaces it
    // with the exact system colour (128, 0, 128).
    for (const SystemEntry& s : kSystemColours) {
      out[s.index].peRed = s.red;
      out[s.index].peGreen = s.green;
      out[s.index].peBlue = s.blue;
    }
  }
}

void IWGlControl::createRGBPalette() {
  HDC dc = ::GetDC(HWindow);
  PIXELFORMATDESCRIPTOR pfd;
  int format = ::GetPixelFormat(dc);
  if (!format || !::DescribePixelFormat(dc, format, sizeof pfd, &pfd)) return;
  if (!(pfd.dwFlags & PFD_NEED_PALETTE)) return;
  // A palette device has at most 8 bits per pixel; anything wider makes no palette.
  if (pfd.cColorBits > 8) return;
  unsigned n = 1u << pfd.cColorBits;
  // LOGPALETTE already contains one entry, so the block has room for one more than the n used, 256
  // for an 8-bit format.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
  LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)n;
  PaletteEntries(pfd, lp->palPalEntry, n);
  palette_ = ::CreatePalette(lp);
  if (!palette_) return;
  // The palette selected before is kept so that releasePalette can put it back.
  oldPalette_ = selectPalette(dc);
}

HPALETTE IWGlControl::selectPalette(HDC dc) {
  // Selecting maps no colours by itself; RealizePalette does that. The previous palette is
  // returned for the caller to restore.
  HPALETTE old = ::SelectPalette(dc, palette_, FALSE);
  if (::RealizePalette(dc) == GDI_ERROR) ThrowSystemError(0, "GlError");
  return old;
}

void IWGlControl::makeCurrent() {
  UTILS_ASSERT(context_ != nullptr);  // hRContext
  UTILS_ASSERT(GlAvailable());        // WGLMakeCurrent
  // Another GL control may have made its context current since the last call; if ours still is,
  // the switch is saved.
  if (Gl().getCurrentContext() == context_) return;
  Gl().makeCurrent(::GetDC(HWindow), context_);
}

void IWGlControl::imWglMakeCurrent() {
  // Basic can call this before a context exists, so the conditions makeCurrent asserts are tested
  // here and raised as an error Basic can handle.
  if (!context_ || !GlAvailable()) throw StoreException(kNotInitialized);
  makeCurrent();
  keepOnScreen(::GetDC(HWindow));
}

long IWGlControl::pdGethDC() {
  // GetDC with a null window would return the DC of the whole screen.
  if (!HWindow) return 0;
  HDC dc = ::GetDC(HWindow);
  keepOnScreen(dc);  // Basic reads hDC to swap the buffers
  return HandleAsLong(dc);
}

void IWGlControl::keepOnScreen(HDC dc) {
  if (context_ && GlAvailable()) glscreen::PointAtTopLevel(HWindow, dc);
}

// ---- messages ----

void IWGlControl::EvPaint() {
  // Basic's GL calls in its Paint handler go to the current context, so it must be this control's.
  // The event is raised even without a context.
  if (context_ && GlAvailable()) makeCurrent();
  PAINTSTRUCT ps;
  ::BeginPaint(HWindow, &ps);
  // This has to follow BeginPaint, which recomputes the visible region and with it, under Wine,
  // the context's drawable.
  keepOnScreen(::GetDC(HWindow));
  PO_RaiseEventNoThrow(storeObj(), "Paint");
  ::EndPaint(HWindow, &ps);
}

void IWGlControl::EvSize(uint sizeType, TSize& size) {
  IWControl::EvSize(sizeType, size);
  PO_RaiseEventNoThrow(storeObj(), "Resize");
}

void IWGlControl::EvPaletteChanged(HWND changer) {
  // Realising a palette sends this message to the realising window as well; answering it would
  // realise again without end.
  if (changer == HWindow || !context_ || !palette_) return;  // our own realisation
  HDC dc = ::GetDC(HWindow);
  HPALETTE old = selectPalette(dc);
  ::UpdateColors(dc);
  if (old) ::SelectPalette(dc, old, FALSE);
  ::ReleaseDC(HWindow, dc);
}

bool IWGlControl::EvQueryNewPalette() {
  if (!context_ || !palette_) return false;
  HDC dc = ::GetDC(HWindow);
  // UpdateWindow paints at once, while the palette is still selected; the old one returns only
  // afterwards.
  HPALETTE old = selectPalette(dc);
  ::InvalidateRect(HWindow, nullptr, TRUE);
  ::UpdateWindow(HWindow);
  if (old) ::SelectPalette(dc, old, FALSE);
  ::ReleaseDC(HWindow, dc);
  return true;
}

// ---- the end ----

void IWGlControl::releaseContext() {
  if (!context_ || !GlAvailable()) return;
  HGLRC current = Gl().getCurrentContext();
  HDC dc = ::GetDC(HWindow);
  HDC currentDC = Gl().getCurrentDC();
  // Leaves no current context or DC of this window behind, and keeps another one's.
  Gl().makeCurrent(currentDC == dc ? nullptr : currentDC, current == context_ ? nullptr : current);
  // The context is no longer current on this thread by now, so it can be deleted without being in
  // use here.
  Gl().deleteContext(context_);
  context_ = nullptr;
  ::ReleaseDC(HWindow, dc);
}

void IWGlControl::releasePalette() {
  if (!palette_) return;
  HDC dc = ::GetDC(HWindow);
  // A palette must not be deleted while selected into a DC, so the old one goes back first.
  if (oldPalette_) ::SelectPalette(dc, oldPalette_, FALSE);
  ::DeleteObject(palette_);
  palette_ = oldPalette_ = nullptr;
  ::ReleaseDC(HWindow, dc);
}

void IWGlControl::CleanupWindow() {
  // Both releases call GetDC(HWindow), so they come before the base's cleanup. Each clears what it
  // freed, so a second call finds nothing to do.
  releaseContext();
  releasePalette();
  IWControl::CleanupWindow();
}
