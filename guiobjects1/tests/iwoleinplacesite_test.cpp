// The in-place site and the form's frame with a real server: the test shape, activated
// in place on a real form through a test-only control deriving from IWOleInPlaceSite
// (in this program, outside oviui1). Border space, the shared menu from the form's
// "InPlaceMenu" handler, the caption, two sites on one form, accelerators, clicks,
// resizing and unloading, each read back from the windows themselves.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formkit.h"
#include "guiobjects1/iwoleinplacesite.h"
#include "imenu_kit.h"
#include "shapecanvas.h"
#include "testshapereg.h"

namespace {

using formkit::MakeForm;

void AppPump() {
  for (int i = 0; i < 5; ++i) {
    windowkit::TestApp().PumpWaitingMessages();
    Sleep(5);
  }
}

std::string MenuTexts(HMENU m) {
  std::string texts;
  for (int i = 0; i < GetMenuItemCount(m); ++i) {
    char text[100] = "";
    GetMenuStringA(m, (UINT)i, text, sizeof text, MF_BYPOSITION);
    texts += std::string(text) + "|";
  }
  return texts;
}

std::string Caption(HWND w) {
  char text[4096] = "";
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// r in w's parent's client coordinates.
RECT InParent(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A control holding one test shape: a window of its own in the form's client window
// (hidden while the shape is UI-active), the client site the server talks to, and the
// in-place site part under test. What happens to it goes to a log.
class ShapeSite : public IWOleInPlaceSite {
 public:
  ShapeSite(IWForm* form, const char* name, RECT pos, std::string& log) : form_(form), name_(name), log_(log) {
    position = pos;
    own_ = CreateWindowA("STATIC", name, WS_CHILD | WS_VISIBLE, pos.left, pos.top, pos.right - pos.left,
                         pos.bottom - pos.top, form->Client()->HWindow, nullptr, nullptr, nullptr);
    SetSiteFrame(form);
    created = SUCCEEDED(StgCreateDocfile(
                  nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE, 0, &stg_)) &&
              SUCCEEDED(OleCreate(testshape::kClsid, IID_IOleObject, OLERENDER_DRAW, nullptr, &client_, stg_,
                                  reinterpret_cast<void**>(&object)));
    if (created) OleSetContainedObject(object, TRUE);
  }
  ~ShapeSite() override {
    if (object) {
      object->Close(OLECLOSE_NOSAVE);
      object->Release();
    }
    if (stg_) stg_->Release();
    if (IsWindow(own_)) DestroyWindow(own_);
  }

  HRESULT DoVerb(LONG verb) {
    return object->DoVerb(verb, nullptr, &client_, 0, form_->Client()->HWindow, &position);
  }
  // The shape's own window while it is active in place.
  HWND ShapeWindow() {
    HWND w = nullptr;
    if (InPlaceObject()) InPlaceObject()->GetWindow(&w);
    return w;
  }
  HWND Own() const { return own_; }

  HWND SiteWindow() override { return own_; }
  HRESULT SiteQueryInterface(REFIID iid, void** out) override { return client_.QueryInterface(iid, out); }
  HRESULT CanInPlaceActivate() override { return S_OK; }
  HRESULT OnInPlaceActivate() override {
    IOleInPlaceObject* ip = nullptr;
    if (FAILED(object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ip)))) return E_FAIL;
    SetInPlaceObject(ip);
    ip->Release();
    return S_OK;
  }
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                           LPOLEINPLACEFRAMEINFO info) override {
    *doc = nullptr;
    *pos = position;
    GetClientRect(form_->Client()->HWindow, clip);
    return form_->GetOleFrameInfo(frame, info);
  }
  HRESULT OnUIActivate() override {
    log_ += name_ + " activates,";
    HRESULT hr = IWOleInPlaceSite::OnUIActivate();
    // What the frame saved: the form's own menu again.
    log_ += name_ + std::string(GetMenu(form_->HWindow) == savedShouldBe ? " saves the form's menu," : " saves another menu,");
    return hr;
  }
  HRESULT OnUIDeactivate(BOOL undoable) override {
    log_ += name_ + " UI-deactivated,";
    return IWOleInPlaceSite::OnUIDeactivate(undoable);
  }
  void OtherSiteActivated() override {
    log_ += name_ + " told,";
    IWOleInPlaceSite::OtherSiteActivated();
  }

  bool created = false;
  IOleObject* object = nullptr;
  RECT position;
  HMENU savedShouldBe = nullptr;

 private:
  // The object's client site; the in-place site is the part under test.
  class Client : public IOleClientSite {
   public:
    explicit Client(ShapeSite& owner) : owner_(owner) {}
    virtual ~Client() = default;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
      if (!out) return E_POINTER;
      *out = nullptr;
      if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
        *out = static_cast<IOleClientSite*>(this);
        return S_OK;
      }
      if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) {
        *out = owner_.SiteInterface();
        return S_OK;
      }
      return E_NOINTERFACE;
    }
    // Lives in the control.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
      *out = nullptr;
      return E_NOTIMPL;
    }
    STDMETHODIMP GetContainer(IOleContainer** out) override {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

   private:
    ShapeSite& owner_;
  };

  IWForm* form_;
  std::string name_;
  std::string& log_;
  HWND own_ = nullptr;
  IStorage* stg_ = nullptr;
  Client client_{*this};
};

std::string Unique(const char* stem) {
  static int n = 0;
  return std::string(stem) + std::to_string(++n);
}

// A form with a menu bar "&File", "&Edit", "&Window" whose "InPlaceMenu" handler gives
// File to the file group and Window to the window group (Bad: a handle that is no
// menu; Boom: the handler fails), and an accelerator F3 on File's item.
class InPlaceForm : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    ASSERT_TRUE(reg_.ok());
    form = MakeForm(Unique("InPlace"),
                    "  Dim Bar As Long\n  Dim Bad As Integer\n  Dim Boom As Integer\n"
                    "  Sub InPlaceMenu(g As Integer, h As Long, i As Long, n As Long)\n"
                    "    If g = 0 Then\n      h = Bar\n      i = 0\n      n = 1\n    End If\n"
                    "    If g = 4 Then\n      h = Bar\n      i = 2\n      n = 1\n    End If\n"
                    "    If g = 4 And Boom = 1 Then Error 5\n"
                    "    If g = 0 And Bad = 1 Then h = 4242\n"
                    "  End Sub\n"
                    "  Sub Open_Click()\n    Events = Events & \"Open_Click,\"\n  End Sub\n");
    ASSERT_NE(nullptr, form);
    bar = menukit::NewBar();
    iPopupMenu* file = menukit::NewPopup();
    iPopupMenu* edit = menukit::NewPopup();
    iPopupMenu* window = menukit::NewPopup();
    file->imInsertItem("Open", "&Open", -1);
    file->imSetAccelerator("Open", 49);  // F3
    edit->imInsertItem("Cut", "Cu&t", -1);
    window->imInsertItem("Cascade", "&Cascade", -1);
    menukit::InsertPopup(bar, file, "&File");
    menukit::InsertPopup(bar, edit, "&Edit");
    menukit::InsertPopup(bar, window, "&Window");
    form->pdSetMenuBar(bar->storeObj());
    form->imShow();
    ASSERT_NE(nullptr, form->HWindow);
    SetWindowTextA(form->HWindow, "Form caption");
    Basic(".Bar = " + bar->storeObj()->fullName() + ".HMenu");
  }
  void TearDown() override {
    if (form) form->imUnload();
    CoFreeUnusedLibraries();
    OleUninitialize();
  }
  void Basic(const std::string& statement) { windowkit::RunBasic(form->storeObj()->fullName() + statement); }
  HWND client() const { return form->Client()->HWindow; }
  RECT clientArea() const {
    RECT r;
    GetClientRect(form->HWindow, &r);
    return r;
  }

  TestShapeRegistration reg_;
  IWForm* form = nullptr;
  iMenuBar* bar = nullptr;
  std::string log;
};

TEST_F(InPlaceForm, UIActivationSharesBorderMenuAndCaption) {
  ShapeSite site(form, "A", {10, 10, 170, 90}, log);
  ASSERT_TRUE(site.created);
  site.savedShouldBe = bar->handle();
  ASSERT_EQ(S_OK, site.DoVerb(OLEIVERB_UIACTIVATE));
  EXPECT_TRUE(site.IsUIActive());
  EXPECT_EQ(static_cast<IWInPlaceSiteLink*>(&site), form->ActiveSite());
  ASSERT_NE(nullptr, form->ActiveObject());
  EXPECT_FALSE(IsWindowVisible(site.Own()));
  HWND shape = site.ShapeWindow();
  ASSERT_TRUE(IsWindow(shape));
  EXPECT_EQ(client(), GetParent(shape));
  // The shape's band along the top: the client window moved down by it.
  const RECT area = clientArea();
  RECT r = InParent(client());
  EXPECT_EQ(testshape::kToolSpace, r.top);
  EXPECT_EQ(0, r.left);
  EXPECT_EQ(area.right, r.right);
  EXPECT_EQ(area.bottom, r.bottom);
  // The shared menu: the form's groups around the shape's.
  HMENU shown = GetMenu(form->HWindow);
  EXPECT_NE(bar->handle(), shown);
  EXPECT_EQ("&File|&Shape|&Window|", MenuTexts(shown));
  // The object's name as the caption.
  EXPECT_EQ("Shape", Caption(form->HWindow));
  // Back: the form's menu, client area and caption.
  IOleInPlaceObject* ip = site.InPlaceObject();
  ASSERT_NE(nullptr, ip);
  ASSERT_EQ(S_OK, ip->UIDeactivate());
  EXPECT_FALSE(site.IsUIActive());
  EXPECT_EQ(nullptr, form->ActiveSite());
  EXPECT_EQ(nullptr, form->ActiveObject());
  EXPECT_TRUE(IsWindowVisible(site.Own()));
  EXPECT_EQ(bar->handle(), GetMenu(form->HWindow));
  EXPECT_EQ("&File|&Edit|&Window|", MenuTexts(bar->handle()));
  r = InParent(client());
  EXPECT_EQ(0, r.top);
  EXPECT_EQ(area.bottom, r.bottom);
  EXPECT_EQ("Form caption", Caption(form->HWindow));
  EXPECT_EQ("A activates,A saves the form's menu,A UI-deactivated,", log);
  // Still active in place until the form passivates it.
  EXPECT_TRUE(IsWindow(shape));
  site.Passivate();
  EXPECT_FALSE(IsWindow(shape));
  EXPECT_EQ(nullptr, site.InPlaceObject());
}

// A handler that fails or names a handle that is no menu leaves its group empty.
TEST_F(InPlaceForm, ABadMenuGroupIsLeftOut) {
  ShapeSite site(form, "A", {10, 10, 170, 90}, log);
  ASSERT_TRUE(site.created);
  auto previous = StoreApplication::SetMessageBoxHook([](const char*, const char*, unsigned) { return IDOK; });
  Basic(".Boom = 1");
  ASSERT_EQ(S_OK, site.DoVerb(OLEIVERB_UIACTIVATE));
  EXPECT_EQ("&File|&Shape|", MenuTexts(GetMenu(form->HWindow)));
  ASSERT_EQ(S_OK, site.InPlaceObject()->UIDeactivate());
  Basic(".Boom = 0");
  Basic(".Bad = 1");
  ASSERT_EQ(S_OK, site.DoVerb(OLEIVERB_UIACTIVATE));
  EXPECT_EQ("&Shape|&Window|", MenuTexts(GetMenu(form->HWindow)));
  ASSERT_EQ(S_OK, site.InPlaceObject()->UIDeactivate());
  StoreApplication::SetMessageBoxHook(previous);
  EXPECT_EQ(bar->handle(), GetMenu(form->HWindow));
}

// The caption holds at most 1023 bytes of a name; the old caption returns.
TEST_F(InPlaceForm, ALongNameIsCutToFitTheCaption) {
  ShapeSite site(form, "A", {10, 10, 170, 90}, log);
  ASSERT_TRUE(site.created);
  IOleInPlaceActiveObject* active = nullptr;
  ASSERT_EQ(S_OK, site.object->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active)));
  IOleInPlaceFrame* frame = form->FrameInterface();
  std::wstring name(2000, L'n');
  ASSERT_EQ(S_OK, frame->SetActiveObject(active, name.c_str()));
  EXPECT_EQ(std::string(IWOleInPlaceFrame::kCaptionBytes - 1, 'n'), Caption(form->HWindow));
  // A name without terminator within the caption's length.
  std::wstring unterminated(IWOleInPlaceFrame::kCaptionBytes, L'u');
  ASSERT_EQ(S_OK, frame->SetActiveObject(active, unterminated.data()));
  EXPECT_EQ(std::string(IWOleInPlaceFrame::kCaptionBytes - 1, 'u'), Caption(form->HWindow));
  ASSERT_EQ(S_OK, frame->SetActiveObject(nullptr, nullptr));
  EXPECT_EQ("Form caption", Caption(form->HWindow));
  EXPECT_EQ(nullptr, form->ActiveObject());
  frame->Release();
  active->Release();
}

// Only one site of a form is UI-active: the first is told (and gives up its shape's
// user interface) before the second saves the form's menu.
TEST_F(InPlaceForm, TwoSitesOneUIActive) {
  ShapeSite a(form, "A", {10, 10, 170, 90}, log);
  ShapeSite b(form, "B", {180, 10, 340, 90}, log);
  ASSERT_TRUE(a.created && b.created);
  a.savedShouldBe = b.savedShouldBe = bar->handle();
  ASSERT_EQ(S_OK, a.DoVerb(OLEIVERB_UIACTIVATE));
  ASSERT_EQ(S_OK, b.DoVerb(OLEIVERB_UIACTIVATE));
  EXPECT_EQ(
      "A activates,A saves the form's menu,B activates,A told,A UI-deactivated,B saves the form's menu,", log);
  EXPECT_FALSE(a.IsUIActive());
  EXPECT_TRUE(b.IsUIActive());
  EXPECT_EQ("&File|&Shape|&Window|", MenuTexts(GetMenu(form->HWindow)));
  EXPECT_TRUE(IsWindowVisible(a.Own()));
  EXPECT_FALSE(IsWindowVisible(b.Own()));
  ASSERT_EQ(S_OK, b.InPlaceObject()->UIDeactivate());
  EXPECT_EQ(bar->handle(), GetMenu(form->HWindow));
  EXPECT_EQ("Form caption", Caption(form->HWindow));
}

// Keys: the shape's own accelerator first, then the form's menu bar through the frame.
TEST_F(InPlaceForm, AcceleratorsOfTheShapeAndTheForm) {
  ShapeSite site(form, "A", {10, 10, 170, 90}, log);
  ASSERT_TRUE(site.created);
  ASSERT_EQ(S_OK, site.DoVerb(OLEIVERB_UIACTIVATE));
  HWND shape = site.ShapeWindow();
  ASSERT_TRUE(IsWindow(shape));
  // F2 pressed in the shape's window, through the application's pump: recoloured.
  PostMessageA(shape, WM_KEYDOWN, testshape::kRecolourKey, 0x003C0001);
  AppPump();
  {
    Canvas c;
    SendMessageA(shape, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(c.dc()), PRF_CLIENT);
    EXPECT_EQ(testshape::kRecolour, c.at(80, 40));
  }
  // What the shape does not translate it offers the frame: the form's F3 runs Open.
  IOleInPlaceFrame* frame = form->FrameInterface();
  formkit::ClearLog(form);
  MSG f3 = {shape, WM_KEYDOWN, VK_F3, 0x003D0001, 0, {0, 0}};
  MSG f4 = {shape, WM_KEYDOWN, VK_F4, 0x003E0001, 0, {0, 0}};
  EXPECT_EQ(S_OK, frame->TranslateAccelerator(&f3, 0));
  EXPECT_EQ("Open_Click,", formkit::LogWithoutActivation(form));
  EXPECT_EQ(S_FALSE, frame->TranslateAccelerator(&f4, 0));
  frame->Release();
  ASSERT_EQ(S_OK, site.InPlaceObject()->UIDeactivate());
}

// A click in the shape is the shape's; a click elsewhere on the form deactivates it.
TEST_F(InPlaceForm, ClicksInsideKeepItClicksElsewhereDeactivate) {
  ShapeSite site(form, "A", {10, 10, 170, 90}, log);
  ASSERT_TRUE(site.created);
  ASSERT_EQ(S_OK, site.DoVerb(OLEIVERB_UIACTIVATE));
  HWND shape = site.ShapeWindow();
  ASSERT_TRUE(IsWindow(shape));
  PostMessageA(shape, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(shape, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  AppPump();
  EXPECT_TRUE(IsWindow(shape));
  EXPECT_TRUE(site.IsUIActive());
  PostMessageA(client(), WM_LBUTTONUP, 0, MAKELPARAM(300, 100));
  AppPump();
  EXPECT_FALSE(IsWindow(shape));
  EXPECT_FALSE(site.IsUIActive());
  EXPECT_EQ(nullptr, site.InPlaceObject());
  EXPECT_EQ(bar->handle(), GetMenu(form->HWindow));
  EXPECT_EQ(0, InParent(client()).top);
}

// A resized form gives the shape its new client rectangle: its band stays.
TEST_F(InPlaceForm, ResizingTheFormResizesTheBorder) {
  ShapeSite site(form, "A", {10, 10, 170, 90}, log);
  ASSERT_TRUE(site.created);
  ASSERT_EQ(S_OK, site.DoVerb(OLEIVERB_UIACTIVATE));
  RECT before;
  GetWindowRect(form->HWindow, &before);
  SetWindowPos(form->HWindow, nullptr, 0, 0, before.right - before.left + 60, before.bottom - before.top + 40,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT area = clientArea();
  RECT r = InParent(client());
  EXPECT_EQ(testshape::kToolSpace, r.top);
  EXPECT_EQ(area.right, r.right);
  EXPECT_EQ(area.bottom, r.bottom);
  ASSERT_EQ(S_OK, site.InPlaceObject()->UIDeactivate());
  r = InParent(client());
  EXPECT_EQ(0, r.top);
  EXPECT_EQ(area.bottom, r.bottom);
}

// Unloading the form deactivates the shape; the frame then has no window to offer.
TEST_F(InPlaceForm, UnloadingDeactivates) {
  ShapeSite site(form, "A", {10, 10, 170, 90}, log);
  ASSERT_TRUE(site.created);
  ASSERT_EQ(S_OK, site.DoVerb(OLEIVERB_UIACTIVATE));
  HWND shape = site.ShapeWindow();
  IOleInPlaceFrame* frame = form->FrameInterface();
  form->imUnload();
  EXPECT_FALSE(IsWindow(shape));
  EXPECT_EQ(nullptr, site.InPlaceObject());
  EXPECT_EQ(nullptr, form->ActiveSite());
  EXPECT_EQ(nullptr, form->ActiveObject());
  const BORDERWIDTHS band = {0, 24, 0, 0};
  RECT r;
  EXPECT_EQ(E_UNEXPECTED, frame->SetBorderSpace(&band));
  EXPECT_EQ(E_UNEXPECTED, frame->GetBorder(&r));
  EXPECT_EQ(E_UNEXPECTED, frame->SetMenu(nullptr, nullptr, nullptr));
  frame->Release();
}

// Unloading deactivates every site of the form in place, not only the UI-active one;
// a form destroyed through the store, before the sites that it served, leaves them
// deactivated and without a frame to reach, so their own ends touch no freed form.
TEST_F(InPlaceForm, EverySiteLetsGoWhenTheFormGoes) {
  auto a = std::make_unique<ShapeSite>(form, "A", RECT{10, 10, 170, 90}, log);
  auto b = std::make_unique<ShapeSite>(form, "B", RECT{180, 10, 340, 90}, log);
  ASSERT_TRUE(a->created && b->created);
  auto activate = [&] {
    ASSERT_EQ(S_OK, b->DoVerb(OLEIVERB_UIACTIVATE));
    ASSERT_EQ(S_OK, a->DoVerb(OLEIVERB_UIACTIVATE));
    ASSERT_NE(nullptr, b->InPlaceObject()) << "in place, without its user interface";
    ASSERT_TRUE(a->IsUIActive());
  };
  activate();
  form->imUnload();
  EXPECT_EQ(nullptr, a->InPlaceObject());
  EXPECT_EQ(nullptr, b->InPlaceObject());
  // Their windows went with the form's: new sites on the form shown again.
  form->imShow();
  a = std::make_unique<ShapeSite>(form, "A", RECT{10, 10, 170, 90}, log);
  b = std::make_unique<ShapeSite>(form, "B", RECT{180, 10, 340, 90}, log);
  ASSERT_TRUE(a->created && b->created);
  activate();
  form->storeObj()->Destroy();
  form = nullptr;
  AppPump();
  EXPECT_EQ(nullptr, a->InPlaceObject());
  EXPECT_EQ(nullptr, b->InPlaceObject());
  EXPECT_FALSE(a->IsUIActive());
  a.reset();
  b.reset();
}

// The site interface's own answers, and null pointers.
TEST_F(InPlaceForm, SiteInterfaceAnswers) {
  ShapeSite site(form, "A", {10, 10, 170, 90}, log);
  IOleInPlaceSite* s = site.SiteInterface();
  HWND w = nullptr;
  EXPECT_EQ(S_OK, s->GetWindow(&w));
  EXPECT_EQ(client(), w);
  EXPECT_EQ(E_POINTER, s->GetWindow(nullptr));
  EXPECT_EQ(E_NOTIMPL, s->Scroll(SIZE{1, 1}));
  RECT pos = {0, 0, 10, 10};
  EXPECT_EQ(E_NOTIMPL, s->OnPosRectChange(&pos));
  EXPECT_EQ(E_POINTER, s->OnPosRectChange(nullptr));
  EXPECT_EQ(S_OK, s->DiscardUndoState());
  EXPECT_EQ(S_OK, s->ContextSensitiveHelp(FALSE));
  EXPECT_EQ(E_POINTER, s->GetWindowContext(nullptr, nullptr, nullptr, nullptr, nullptr));
  // Its other interfaces are the control's; the control's is the in-place site again.
  IOleClientSite* cs = nullptr;
  ASSERT_EQ(S_OK, s->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&cs)));
  IOleInPlaceSite* again = nullptr;
  ASSERT_EQ(S_OK, cs->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&again)));
  EXPECT_EQ(s, again);
  again->Release();
  EXPECT_EQ(E_POINTER, s->QueryInterface(IID_IUnknown, nullptr));
  // The frame's: no status line.
  IOleInPlaceFrame* frame = form->FrameInterface();
  EXPECT_EQ(E_FAIL, frame->SetStatusText(L"x"));
  frame->Release();
  // A site without a window has none to give; kept past the control it answers
  // E_UNEXPECTED.
  IOleInPlaceSite* kept = nullptr;
  {
    IWOleInPlaceSite bare;
    EXPECT_EQ(E_FAIL, bare.GetWindow(&w));
    EXPECT_EQ(S_FALSE, bare.CanInPlaceActivate());
    kept = bare.SiteInterface();
  }
  EXPECT_EQ(E_UNEXPECTED, kept->GetWindow(&w));
  EXPECT_EQ(E_UNEXPECTED, kept->OnUIActivate());
  kept->Release();
  s->Release();
}

}  // namespace
