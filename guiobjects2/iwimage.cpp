// IWImage: the published "Image": its members and their checks, the image view's hooks,
// the shared window's messages, the stream block, clone and the text unload.
#include "guiobjects2/iwimage.h"

#include "guiobjects1/iwbitmap.h"
#include "guiobjects2/dllinstance.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/valstring.h"

// Shows a bitmap object through the library's image view, which keeps the scale, crop box and
// scroll mode, while the Drawable base supplies the rest of the control. The Basic setters first
// check what the present mode allows: automatic cropping locks crop and scale, Fit locks the
// scale, and Clip locks the crop size. Loading and clone bypass those checks and restore the
// values directly. Paint and size messages concern both bases, so they are passed on by hand, the
// view first.
Faultp<InterObjRep>* IWImage::PO_Object = nullptr;
const POClassRow& IWImage::PO_Row() { return DllInstance::Row(kOviui2Image); }

const char* const IWImage::kAutoCropText = "The CropRect and Scale are Read-Only when AutoInitCropRect is True.";
const char* const IWImage::kFitScaleText = "ScaleX and ScaleY are Read-Only when ResizeMode is 'Fit'.";
const char* const IWImage::kClipSizeText = "CropXSize and CropYSize are Read-Only when ResizeMode is 'Clip'.";

// The image view's messages; WM_SIZE to both; then the Drawable's search, then the view's.
DEFINE_RESPONSE_TABLE2(IWImage, IWDrawable, TImage)
EV_WM_PALETTECHANGED, EV_WM_QUERYNEWPALETTE, EV_WM_ERASEBKGND, EV_WM_HSCROLL, EV_WM_VSCROLL, EV_WM_SIZE,
    END_RESPONSE_TABLE;

// The outer bevel is set as a default, not as a change: nothing is notified.
IWImage::IWImage(IUnknown* outer) : POClass(outer) { bevelOuter_ = BOR_LOWERED; }

IWImage::~IWImage() = default;

void IWImage::PO_DeclareFields(SignatureRep& sig) {
  // The enumerations are ensured before the properties below refer to them by name.
  PO_EnsureEnum(*this, "ResizeModeType", {{"Fit", kImageFit}, {"Clip", kImageClip}});
  PO_EnsureEnum(*this, "ScrollBarType",
                {{"Never", kImageScrollNever}, {"Always", kImageScrollAlways}, {"Automatic", kImageScrollAutomatic}});
  PO_Property(sig, "Picture", kTypeObject, &IWImage::pdSetPicture, &IWImage::pdGetPicture, "Bitmap");
  PO_EnumProperty(sig, "ResizeMode", "ResizeModeType", &IWImage::pdSetResizeMode, &IWImage::pdGetResizeMode);
  PO_EnumProperty(sig, "ScrollBars", "ScrollBarType", &IWImage::pdSetScrollBars, &IWImage::pdGetScrollBars);
  PO_Property(sig, "ScaleX", kTypeFloat, &IWImage::pdSetScaleX, &IWImage::pdGetScaleX);
  PO_Property(sig, "ScaleY", kTypeFloat, &IWImage::pdSetScaleY, &IWImage::pdGetScaleY);
  PO_Property(sig, "CropXOffset", kTypeLong, &IWImage::pdSetCropXOffset, &IWImage::pdGetCropXOffset);
  PO_Property(sig, "CropYOffset", kTypeLong, &IWImage::pdSetCropYOffset, &IWImage::pdGetCropYOffset);
  PO_Property(sig, "CropXSize", kTypeLong, &IWImage::pdSetCropXSize, &IWImage::pdGetCropXSize);
  PO_Property(sig, "CropYSize", kTypeLong, &IWImage::pdSetCropYSize, &IWImage::pdGetCropYSize);
  PO_EnumProperty(sig, "AutoInitCropRect", "Boolean", &IWImage::pdSetAutoInitCropRect,
                  &IWImage::pdGetAutoInitCropRect);
  PO_Method(sig, "Sub InitCropRect()", &IWImage::imInitCropRect);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer", &IWImage::imTextUnload);
  PO_Event(sig, "Event Change()");
}

// ---- stream and copies ----

// Everything is read and checked before the image changes.
POApply IWImage::PO_Stage(OCLStream& s, unsigned) {
  UCHAR mode = 0, bars = 0, autoCrop = 0;
  ULONG box[4] = {};
  float scaleX = 0, scaleY = 0;
  s.read(&mode);
  s.read(&bars);
  s.read(&autoCrop);
  for (ULONG& v : box) s.read(&v);
  s.read(&scaleX);
  s.read(&scaleY);
  InterObjRep* me = storeObj();
  Faultp<InterObjRep> picture;
  // The picture reference is read relative to this object's module; an object without a store
  // representation uses the temporary module.
  picture.read(s, me ? me->module() : (unsigned char)ObjectStore::kTempModule);
  // Both values are unsigned bytes, so testing the upper bound covers the whole range. Throwing
  // here leaves the image as it was.
  if (mode > kImageClip || bars > kImageScrollAutomatic) throw ObjectLoadFailed(PO_Row().name);
  // Offsets may be negative: -10 is written as 4294967286, and the cast to int32_t brings it back.
  const TImageCrop cropBox{int32_t(box[0]), int32_t(box[1]), int32_t(box[2]), int32_t(box[3])};
  return [=]() {
    setResizeMode(mode);
    setScrollBarMode(bars);
    setAutoCrop(autoCrop != 0);
    // The crop box and scales are set after the modes, so the stored numbers stand whatever the
    // mode setters did to them.
    crop() = cropBox;
    setScales(scaleX, scaleY);
    // Assigned directly rather than through pdSetPicture, so a load raises no Change event and
    // does not start the crop afresh.
    picture_ = picture;
    if (HWindow) ::InvalidateRect(HWindow, nullptr, TRUE);
  };
}

// Order and widths must match the reads in PO_Stage: three bytes, the crop box as x, y, w, h, the
// two scales, then the picture.
void IWImage::PO_Write(OCLStream& s) {
  s.write((UCHAR)resizeMode());
  s.write((UCHAR)scrollBarMode());
  s.write((UCHAR)(autoCrop() ? 1 : 0));
  for (int32_t v : {crop().x, crop().y, crop().w, crop().h}) s.write((ULONG)v);
  s.write(xScale());
  s.write(yScale());
  picture_.write(s);
}

void IWImage::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the Drawable's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IWImage::clone(const IInterObj& source) {
  const IWImage* from = dynamic_cast<const IWImage*>(&source);
  if (!from) return;
  IWDrawable::clone(source);
  picture_ = from->picture_;
  setScrollBarMode(from->scrollBarMode());
  setResizeMode(from->resizeMode());
  setAutoCrop(from->autoCrop());
  // As in loading, crop and scales follow the modes, so the source's numbers are the last ones
  // written.
  crop() = from->crop();
  setScales(from->xScale(), from->yScale());
  redraw();
}

void IWImage::construct(const IInterObj& source) {
  // With no store object on either side nothing is done, and the base's part is skipped as well.
  if (!storeObj() || !source.storeObj()) return;
  IWDrawable::construct(source);
  fixupCopiedReferenceToEmbed(picture_, source);
}

// ---- hooks and window ----

TBBitmap* IWImage::GetBitmap() {
  IWBitmap* bitmap = IWBitmap::Native(picture_.get());
  // The result points into the picture's own bitmap object, so it is lent, not given; null means
  // there is no picture to draw.
  return bitmap ? &bitmap->bitmap() : nullptr;
}

TRect IWImage::GetDrawRect() { return GetUsableRect(this); }

void IWImage::Paint(TDC& dc, bool erase, TRect& rect) {
  TImage::Paint(dc, erase, rect);
  // The Drawable paints second, so whatever it draws lies over the picture.
  IWDrawable::Paint(dc, erase, rect);
}

void IWImage::EvSize(uint sizeType, TSize& size) {
  TImage::EvSize(sizeType, size);
  IWDrawable::EvSize(sizeType, size);
}

void IWImage::borderChanged() {
  // Crop and scale are worked out again before the change is passed on, so those who hear of it
  // find them up to date.
  recomputeCropScale();
  drawableChanged(1);
}

void IWImage::redraw() {
  if (HWindow) ::InvalidateRect(HWindow, nullptr, TRUE);
}

// ---- Basic members ----

void IWImage::pdSetPicture(InterObjRep* picture) {
  // An object that is not a bitmap is ignored without an error, while null passes and clears the
  // picture.
  if (picture && !IWBitmap::Native(picture)) return;
  picture_ = picture;
  // A new picture gets a fresh crop box here just when cropping is automatic and the mode is Fit;
  // otherwise the present box stays.
  if (autoCrop() && resizeMode() == kImageFit) initCropRect();
  changed();
  redraw();
  // The event comes last, so a handler reads the new picture and crop.
  PO_RaiseEvent(storeObj(), "Change");
}

// A number outside the enumeration would be stored and fail the next load: refused.
void IWImage::pdSetResizeMode(long mode) {
  if (mode < kImageFit || mode > kImageClip) throw StoreException(kMsgInvalidArgument, "ResizeMode");
  if (mode == resizeMode()) return;
  setResizeMode(int32_t(mode));
  changed();
}

void IWImage::pdSetScrollBars(long mode) {
  if (mode < kImageScrollNever || mode > kImageScrollAutomatic) throw StoreException(kMsgInvalidArgument, "ScrollBars");
  if (mode == scrollBarMode()) return;
  setScrollBarMode(int32_t(mode));
  changed();
}

void IWImage::checkCropAndScale() const {
  if (autoCrop()) throw StoreException(kAutoCropText);
}

void IWImage::setScale(bool x, float scale) {
  // The checks run in this order, so with automatic cropping on, its message is the one given even
  // in Fit mode.
  checkCropAndScale();
  if (resizeMode() == kImageFit) throw StoreException(kFitScaleText);
  // Written as a negation so that NaN, which compares false with everything, is refused along with
  // zero and negatives.
  if (!(scale > 0)) throw StoreException(kMsgInvalidArgument, x ? "ScaleX" : "ScaleY");
  // The comparison must precede the write; afterwards the two would no longer differ.
  if (scale != (x ? xScale() : yScale())) changed();
  if (x)
    setXScale(scale);
  else
    setYScale(scale);
}

void IWImage::pdSetScaleX(float scale) { setScale(true, scale); }

void IWImage::pdSetScaleY(float scale) { setScale(false, scale); }

// The field is a reference into the crop box, so one routine serves both axes. Negative offsets
// are accepted.
void IWImage::setCropOffset(int32_t& field, long value) {
  checkCropAndScale();
  field = int32_t(value);
  changed();
  redraw();
}

void IWImage::pdSetCropXOffset(long offset) { setCropOffset(crop().x, offset); }

void IWImage::pdSetCropYOffset(long offset) { setCropOffset(crop().y, offset); }

void IWImage::setCropSize(bool x, long size) {
  checkCropAndScale();
  // In Clip mode the scale is the value to set and the size is locked, the reverse of Fit in
  // setScale.
  if (resizeMode() == kImageClip) throw StoreException(kClipSizeText);
  if (size < 1) throw StoreException(kMsgInvalidArgument, x ? "CropXSize" : "CropYSize");
  (x ? crop().w : crop().h) = int32_t(size);
  // Past the check above the mode is Fit, where the scale depends on the crop size and so is
  // computed again before the redraw.
  computeScale();
  changed();
  redraw();
}

void IWImage::pdSetCropXSize(long size) { setCropSize(true, size); }

void IWImage::pdSetCropYSize(long size) { setCropSize(false, size); }

void IWImage::pdSetAutoInitCropRect(long on) {
  // Any number but 0 counts as on, so 1 and -1 mean the same and going from one to the other
  // changes nothing.
  if ((on != 0) == autoCrop()) return;
  setAutoCrop(on != 0);
  if (on) forgetImageSize();
  changed();
  redraw();
}

short IWImage::imTextUnload(const char* indent, ValString* cmds) {
  static const char* const kAlways[] = {"AutoInitCropRect", "Picture", "ResizeMode", "ScrollBars", nullptr};
  // The lists mirror the setters' rules: Fit refuses a scale and Clip refuses a crop size, so each
  // list names just what its mode accepts.
  static const char* const kFitCrop[] = {"CropXOffset", "CropYOffset", "CropXSize", "CropYSize", nullptr};
  static const char* const kClipCrop[] = {"CropXOffset", "CropYOffset", "ScaleX", "ScaleY", nullptr};
  if (!cmds) return -1;
  if (!indent) indent = "";
  IWDrawable::imTextUnload(indent, cmds);
  InterObjRep* me = storeObj();
  if (!me) return -1;
  me->textFieldsUnload(kAlways, indent, *cmds);
  // With automatic cropping on, no crop or scale is written, since their setters would throw when
  // the text is run again.
  if (!autoCrop()) me->textFieldsUnload(resizeMode() == kImageClip ? kClipCrop : kFitCrop, indent, *cmds);
  return -1;
}
