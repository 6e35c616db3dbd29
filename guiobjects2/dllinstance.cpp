// oviui2.dll: its server and table, the entry point and the exports.
#include "guiobjects2/dllinstance.h"

#include "guiobjects1/iwcontrol.h"
#include "guiobjects2/ibrush.h"
#include "guiobjects2/igdiline.h"
#include "guiobjects2/igdiobject.h"
#include "guiobjects2/igdipolyline.h"
#include "guiobjects2/igdishape.h"
#include "guiobjects2/ipen.h"
#include "guiobjects2/iwautomation.h"
#include "guiobjects2/iwcheckbox.h"
#include "guiobjects2/iwcombobox.h"
#include "guiobjects2/iwdrawable.h"
#include "guiobjects2/iwedit.h"
#include "guiobjects2/iwfilecombobox.h"
#include "guiobjects2/iwfilelistbox.h"
#include "guiobjects2/iwframe.h"
#include "guiobjects2/iwgauge.h"
#include "guiobjects2/iwglcontrol.h"
#include "guiobjects2/iwimage.h"
#include "guiobjects2/iwindentedlist.h"
#include "guiobjects2/iwlistbox.h"
#include "guiobjects2/iwmarkuplayer.h"
#include "guiobjects2/iwobjectcombo.h"
#include "guiobjects2/iwobjecthierarchy.h"
#include "guiobjects2/iwobjectlist.h"
#include "guiobjects2/iwolecntr.h"
#include "guiobjects2/iwoptionbutton.h"
#include "guiobjects2/iwpicturebox.h"
#include "guiobjects2/iwscrollbar.h"
#include "guiobjects2/iwstatic.h"
#include "guiobjects2/iwvbx.h"
#include "olecls/oclclassfactory.h"
#include "store/podllserver.h"
#include "store/popublish.h"
#include "utils/dllutils.h"
#include "utils/xexception.h"
#include "winlib/module.h"

namespace {

// Class id, published name, parent, factory, registration. The ids differ only in the
// last two digits of their first field. The parents: "Control" for the controls, lists
// and drawables, "Label" for the text box, "ListBox" for the file list box, "ObjectList"
// for the object combo, "Drawable" for the image, markup layer and picture box,
// "GdiObject" for the three drawing objects; "Automation", "GdiObject", "Pen" and "Brush"
// have none.
#define OVIUI2_ID(n) "{a27602" n "-acd9-11ce-b4db-08001708e3c6}"
// Lists the classes this library publishes and hands the same table to the instance macro and to
// POD_Populate. A class finds its own row by index, as IGdiShape does with
// DllInstance::Row(kOviui2GdiShape), so a row's position must agree with its Oviui2Row enumerator;
// inserting or moving a row without the enumerator gives classes each other's names and factories.
// The bound kOviui2RowCount rejects surplus rows when compiling, but missing ones would be left as
// zeros. Parents are given as functions, so a row need not follow its parent's. The id macro joins
// string literals: "48" gives an id starting {a2760248-.
const POClassRow kClasses[kOviui2RowCount] = {
    {OVIUI2_ID("40"), "Ole", &IWControl::PO_GetObject, &OCLClassFactory<IWOleCntr>::Make,
     &IWOleCntr::PO_InitObject},
    {OVIUI2_ID("41"), "Automation", nullptr, &OCLClassFactory<IWAutomation>::Make,
     &IWAutomation::PO_InitObject},
    {OVIUI2_ID("42"), "Frame", &IWControl::PO_GetObject, &OCLClassFactory<IWFrame>::Make,
     &IWFrame::PO_InitObject},
    {OVIUI2_ID("43"), "CheckBox", &IWControl::PO_GetObject, &OCLClassFactory<IWCheckBox>::Make,
     &IWCheckBox::PO_InitObject},
    {OVIUI2_ID("44"), "OptionButton", &IWControl::PO_GetObject, &OCLClassFactory<IWOptionButton>::Make,
     &IWOptionButton::PO_InitObject},
    {OVIUI2_ID("45"), "ScrollBar", &IWControl::PO_GetObject, &OCLClassFactory<IWScrollBar>::Make,
     &IWScrollBar::PO_InitObject},
    {OVIUI2_ID("46"), "Gauge", &IWControl::PO_GetObject, &OCLClassFactory<IWGauge>::Make,
     &IWGauge::PO_InitObject},
    {OVIUI2_ID("47"), "Label", &IWControl::PO_GetObject, &OCLClassFactory<IWStatic>::Make,
     &IWStatic::PO_InitObject},
    {OVIUI2_ID("48"), "TextBox", &IWStatic::PO_GetObject, &OCLClassFactory<IWEdit>::Make,
     &IWEdit::PO_InitObject},
    {OVIUI2_ID("49"), "ListBox", &IWControl::PO_GetObject, &OCLClassFactory<IWListBox>::Make,
     &IWListBox::PO_InitObject},
    {OVIUI2_ID("4a"), "ComboBox", &IWControl::PO_GetObject, &OCLClassFactory<IWComboBox>::Make,
     &IWComboBox::PO_InitObject},
    {OVIUI2_ID("4b"), "FileListBox", &IWListBox::PO_GetObject, &OCLClassFactory<IWFileListBox>::Make,
     &IWFileListBox::PO_InitObject},
    {OVIUI2_ID("4c"), "FileComboBox", &IWControl::PO_GetObject, &OCLClassFactory<IWFileComboBox>::Make,
     &IWFileComboBox::PO_InitObject},
    {OVIUI2_ID("4d"), "ObjectList", &IWControl::PO_GetObject, &OCLClassFactory<IWObjectList>::Make,
     &IWObjectList::PO_InitObject},
    {OVIUI2_ID("4e"), "ObjectCombo", &IWObjectList::PO_GetObject, &OCLClassFactory<IWObjectCombo>::Make,
     &IWObjectCombo::PO_InitObject},
    {OVIUI2_ID("4f"), "Image", &IWDrawable::PO_GetObject, &OCLClassFactory<IWImage>::Make,
     &IWImage::PO_InitObject},
    {OVIUI2_ID("50"), "GdiObject", nullptr, &OCLClassFactory<IGdiObject>::Make, &IGdiObject::PO_InitObject},
    {OVIUI2_ID("51"), "GdiLine", &IGdiObject::PO_GetObject, &OCLClassFactory<IGdiLine>::Make,
     &IGdiLine::PO_InitObject},
    {OVIUI2_ID("52"), "GdiPolyline", &IGdiObject::PO_GetObject, &OCLClassFactory<IGdiPolyline>::Make,
     &IGdiPolyline::PO_InitObject},
    {OVIUI2_ID("53"), "GdiShape", &IGdiObject::PO_GetObject, &OCLClassFactory<IGdiShape>::Make,
     &IGdiShape::PO_InitObject},
    {OVIUI2_ID("54"), "Pen", nullptr, &OCLClassFactory<IPen>::Make, &IPen::PO_InitObject},
    {OVIUI2_ID("55"), "Brush", nullptr, &OCLClassFactory<IBrush>::Make, &IBrush::PO_InitObject},
    {OVIUI2_ID("56"), "Drawable", &IWControl::PO_GetObject, &OCLClassFactory<IWDrawable>::Make,
     &IWDrawable::PO_InitObject},
    {OVIUI2_ID("57"), "MarkupLayer", &IWDrawable::PO_GetObject, &OCLClassFactory<IWMarkupLayer>::Make,
     &IWMarkupLayer::PO_InitObject},
    {OVIUI2_ID("58"), "PictureBox", &IWDrawable::PO_GetObject, &OCLClassFactory<IWPictureBox>::Make,
     &IWPictureBox::PO_InitObject},
    {OVIUI2_ID("59"), "ObjectHierarchy", &IWControl::PO_GetObject, &OCLClassFactory<IWObjectHierarchy>::Make,
     &IWObjectHierarchy::PO_InitObject},
    {OVIUI2_ID("5a"), "IndentedList", &IWControl::PO_GetObject, &OCLClassFactory<IWIndentedList>::Make,
     &IWIndentedList::PO_InitObject},
    {OVIUI2_ID("5b"), "GLControl", &IWControl::PO_GetObject, &OCLClassFactory<IWGlControl>::Make,
     &IWGlControl::PO_InitObject},
    {OVIUI2_ID("5c"), "Vbx", &IWControl::PO_GetObject, &OCLClassFactory<IWVbx>::Make, &IWVbx::PO_InitObject},
};
#undef OVIUI2_ID

}  // namespace

// The server, its module attach (once per process) and the exports.
PO_DLL_INSTANCE_WITH_MODULE(OVIUI2_API, DllInstance, Oviui2Row, kClasses)

extern "C" OVIUI2_API void POD_Populate() { PO_Populate(kClasses); }
