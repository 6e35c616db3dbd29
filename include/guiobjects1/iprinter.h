// iPrinter: the published "Printer" (a root class). Basic draws on the current page with
// the drawing surface's properties and methods, prints text with the Print statement,
// copies forms, windows and pictures onto the page, then prints the page (PrintPage),
// starts a new one (NewPage) or ends the document (EndDoc).
//
// The page is never drawn on the printer directly: it is recorded in an enhanced
// metafile (the page DC) whose reference device is the printer's DC (the print DC), with
// the frame HORZSIZE x 100 by VERTSIZE x 100 hundredths of a millimetre. Printing plays
// the recording on the print DC; the recording goes on afterwards (RePlay), so printing
// a page twice prints the same drawing twice. The same recording is answered as a
// picture (GetPicture, GetSizedPicture) and put on the clipboard (PostClip).
//
// Without any printer, drawing still records, on a letter-size page (8.5 x 11 inches)
// with the screen as reference; Width and Height answer that page; PrintPage is the
// catchable Basic error "PrintPage: there is no printer.".
//
// The page number (Page) starts at 1, NewPage adds 1, EndDoc and Setup end the document
// and start again at 1. The document ("Orvanel Doc") opens with the first PrintPage.
//
// Positions are in the printer's scale (ScaleRect, mode Twip at first, the printer's own
// twips per pixel once a printer is known). A coordinate set while the mode is not
// Proportional switches to Custom; a Custom extent of 0 is error 32712 naming the
// property.
//
// Objects of the wrong class given to PrintForm (forms only), PrintWindow (any published
// window), PrintPicture and PrintSizedPicture ("XferData") and Font are ignored.
//
// Stream block (revision 1): the drawing surface's block, the Font reference, the scale
// rectangle. A damaged block or a revision above 1 fails with ObjectLoadFailed("Printer")
// and changes nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "guiobjects1/oviui1_api.h"
#include "guiobjects1/scalerect.h"
#include "owlext/drawable.h"
#include "store/poclass.h"
#include "winlib/printer.h"

class NativeArray;
class TFont;
class TPrintDC;
class ValString;

class OVIUI1_API iPrinter : public POClass<iPrinter>, public TDrawable, public Printable {
 public:
  // The chosen printer with the printer's own dialog step.
  class OVIUI1_API pPrinter : public TPrinter {
   public:
    explicit pPrinter(TModule* module) : TPrinter(module) {}
    // The print dialog returning a DC (never the setup dialog, never the default without
    // a dialog); a device that changed since is forgotten and the dialog runs once more.
    int ExecPrintDialog(TWindow* parent) override;
  };

  // The letter page used without a printer: hundredths of a millimetre.
  enum : int { kLetterFrameX = 21590, kLetterFrameY = 27940 };
  // The largest side GetSizedPicture makes.
  enum : long { kMaxPictureSide = 8192 };
  static const char* const kDocumentName;  // "Orvanel Doc"

  explicit iPrinter(IUnknown* outer);
  ~iPrinter() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void clone(const IInterObj& source) override;
  void attach(unsigned char module) override;

  // ---- the drawing surface ----
  void* getObject() override { return storeObj(); }
  TDC* getDC() override;  // the page DC, made on first use
  uint32_t getBkColor() override;
  void DrawUnits2Pixels(float x, float y, TPoint& out) override;
  void drawableCls() override {}  // Cls leaves the page as it is
  void drawableChanged(int) override { changed(); }
  // TextOut: in the printer font, as Print.
  void drawText(TDC& dc, const TPoint& at, const char* text, int length) override;

  // ---- Print on the page ----
  Printable* printable() override { return this; }
  void Print(short v) override;
  void Print(long v) override;
  void Print(float v) override;
  void Print(double v) override;
  void Print(const char* text) override;
  void PrintSpace(int n) override;
  void PrintTab(int n) override;
  void PrintSeparator(PrintSepType sep) override;
  void PrintDone(PrintSepType sep) override;

  // ---- pages and the print DC ----
  // The printer's DC: the cached one, the one the last dialog returned, or one made for
  // the chosen device; null without a printer.
  TPrintDC* getPrintDC();
  // Ends the recording: the page DC goes, its metafile is the caller's (null when there
  // was no recording). Every metafile handed out is counted (LiveMetafiles) until it
  // is deleted through DeleteMetafile.
  HENHMETAFILE CloseMfDC();
  // The recording so far, closed, while a new page DC goes on from it.
  HENHMETAFILE RePlay();
  // The page so far played into dc over (0, 0, size).
  void Play(TDC& dc, const TSize& size);
  static void DeleteMetafile(HENHMETAFILE mf);
  static long LiveMetafiles();
  // The page's size in pixels of the reference device.
  TSize PagePixels();
  // The document's title in the spooler (kDocumentName unless a native caller set one).
  void SetDocumentName(const std::string& name) { docName_ = name; }

  // ---- Basic properties ----
  float pdGetWidth();
  float pdGetHeight();
  float pdGetTwipsPerPixelX();
  float pdGetTwipsPerPixelY();
  short pdGetPage() const { return page_; }
  InterObjRep* pdGetFont() { return font_.get(); }
  void pdSetFont(InterObjRep* font);
  long pdGetScaleMode() const { return scale_.mode(); }
  void pdSetScaleMode(long mode);
  float pdGetScaleTop() const { return scale_.ScaleTop; }
  float pdGetScaleLeft() const { return scale_.ScaleLeft; }
  float pdGetScaleHeight() const { return scale_.ScaleHeight; }
  float pdGetScaleWidth() const { return scale_.ScaleWidth; }
  void pdSetScaleTop(float v);
  void pdSetScaleLeft(float v);
  void pdSetScaleHeight(float v);
  void pdSetScaleWidth(float v);

  // ---- Basic methods ----
  void imPolylineArgs(const NativeArray* x, const NativeArray* y, long count);
  void imPolygonArgs(const NativeArray* x, const NativeArray* y, long count);
  void imPolyBezierArgs(const NativeArray* x, const NativeArray* y, long count);
  void imScale(float x1, float y1, float x2, float y2);
  void imNewPage();
  void imPrintPage();
  void imEndDoc();
  void imSetUp();
  void imPrintForm(InterObj* f);
  void imPrintWindow(InterObj* w);
  void imPrintPicture(InterObj* xf);
  void imPrintSizedPicture(InterObj* xf, float w, float h);
  InterObjRep* imGetPicture();
  InterObjRep* imGetSizedPicture(long w, long h);
  void imPostClip();
  short imTextUnload(const char* indent, ValString* cmds);

  const ScaleRect& scale() const { return scale_; }
  bool DocumentOpen() const { return docPage_ != 0; }
  static iPrinter* Native(InterObjRep* obj) { return POClass<iPrinter>::Native(obj); }

 private:
  // Reads the page's pixel size for a scale change and marks the object changed.
  void ScalerOnChange(int& width, int& height);
  // One coordinate of the scale set: Custom unless Proportional.
  void scaleCoordinateSet(float UnitRect::*member, float v);
  void setScaleRect(const UnitRect& r, int w, int h);
  // The printer font selected into dc before every text: made from Font for the
  // printer's resolution, or, without a Font, from the DC's default (system) font at its
  // size on the screen. The page DC's stock font is never drawn with: a recording
  // can measure it as nothing, which puts every character of a text on one spot.
  void selectPrinterFont(TDC& dc);
  void dropPrinterFont();
  void dropPrintDC();
  // The capability of the page DC's reference device.
  int pageCaps(int index);
  // Copies a window (whole, or its client area) onto the page at the position.
  void printWindowAt(HWND window, bool whole);
  // Plays the XferData's enhanced metafile into r on the page; nothing for another object.
  void playPicture(InterObj* xf, const RECT& r);
  // Ends the line: y down by the line's tallest text (or fontHeight when none).
  void newLine(int fontHeight);
  float distanceToUnitsX(int pixels) const;
  float distanceToUnitsY(int pixels) const;

  Faultp<InterObjRep> font_;
  int16_t page_ = 1;
  int16_t docPage_ = 0;
  ScaleRect scale_;
  std::unique_ptr<TFont> printerFont_;
  std::unique_ptr<TPrintDC> printDC_;
  int32_t lineHeight_ = 0;
  // The chosen printer, made when first needed: its making asks the spooler for the
  // default printer, which a program that never prints should not wait for.
  pPrinter& printer();
  std::unique_ptr<pPrinter> printer_;
  std::string docName_;
  InterObj made_;  // the last picture answered to Basic
};
