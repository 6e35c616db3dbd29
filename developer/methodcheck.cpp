// TMethodEditor: checking and storing the text. Check finds the kind of member the text
// declares, parses it with the parser entry of that kind under the object's module and
// puts the member into the object in place of the one shown; errors select their line.
// The question before edited text is left, and the default getter and setter of a new
// procedural property, are here too.
//
// A member reaches the store only from a parse that succeeded: a procedure the parser
// produced before it failed is thrown away, and the shown member stays.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "developer/iobjecteditor.h"
#include "developer/methodcombos.h"
#include "developer/methodeditor.h"
#include "developer/objecteditormgr.h"
#include "linetokenizer.h"
#include "methodeditor_internal.h"
#include "parser/ovparse.h"
#include "parser/parseexcept.h"
#include "parser/tokens.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/keytab.h"
#include "store/objectstore.h"
#include "store/procfield.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "utils/strutil.h"
#include "utils/xexception.h"

namespace {

using methodedit::Check;
using methodedit::DefinesEvent;
using methodedit::kErrorBox;
using methodedit::kQuestionBox;
using methodedit::kReportBox;

// The question before edited text is left.
const char kLeaveText[] =
    "Do you wish to check method before continuing?\n\nYes - Check method and continue.\nNo  - Throw out "
    "changes and continue.\n";
const char kLeaveCancelLine[] = "Cancel - Leave method editor where it is.\n";

// The name a replaced member has while its successor is added.
const char kAsidePrefix[] = " replaced ";

// The kind the first statement of text declares, reading it token by token: comments
// and string literals are skipped and only whole words count. Modifiers (Static,
// Private, Global) may come first; a Declare statement is a Declare Sub or Declare
// Function by the word after it. MT_None when no statement starts with one of the words.
MemberKind KindOfFirstStatement(const std::string& text) {
  static const int kSub = KeyTabStringToId("Sub"), kFunction = KeyTabStringToId("Function"),
                   kEvent = KeyTabStringToId("Event"), kProperty = KeyTabStringToId("Property"),
                   kDeclare = KeyTabStringToId("Declare"), kStatic = KeyTabStringToId("Static"),
                   kPrivate = KeyTabStringToId("Private"), kGlobal = KeyTabStringToId("Global");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t length = end - at;
    if (length && text[at + length - 1] == '\r') --length;
    const std::string line = text.substr(at, length);
    at = end + 1;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    LineTokenizer tokenizer(line.c_str(), int(line.size()));
    if (!tokenizer.started()) continue;
    try {
      bool statementStart = true, declare = false;
      for (size_t guard = 0; guard <= line.size(); ++guard) {
        int start = 0, stop = 0;
        const short token = ParserGetToken(start, stop);
        if (token == TOK_END || token == TOK_COMMENT || token == TOK_REM) break;
        if (token == ':') {
          if (declare) return MT_None;  // a Declare of neither kind
          statementStart = true;
          continue;
        }
        if (declare) {
          if (token == kSub) return MT_DeclareSub;
          if (token == kFunction) return MT_DeclareFunction;
          continue;
        }
        if (!statementStart) continue;
        if (token == kStatic || token == kPrivate || token == kGlobal) continue;
        if (token == kDeclare) declare = true;
        if (token == kSub) return MT_Sub;
        if (token == kFunction) return MT_Function;
        if (token == kEvent) return MT_Event;
        if (token == kProperty) return MT_Property;
        statementStart = false;
      }
      if (declare) return MT_None;
    } catch (const XException&) {
      // A line the tokenizer cannot read (too long, a broken literal) declares nothing.
    }
  }
  return MT_None;
}

// The name of a property's type for its default methods: the class name of an object
// type, else the name of the type code.
std::string PropertyTypeName(const Field& f) {
  const char* cls = f.className();
  if (cls && *cls) return cls;
  return IdTypeString(unsigned(f.typeCode())).string();
}

// One check's error: the box's text and caption (none: no box), the line to select and
// its length (-1: none, the whole line).
struct CheckError {
  std::string text, caption;
  int line = -1, length = -1;
};

// A procedure parsed from text, or the parser's exception; a procedure produced before
// the failure is destroyed.
InterProcField* ParseProcedure(const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  InterProcField* proc = nullptr;
  try {
    ParserParseProcedure(proc, buffer.data());
  } catch (...) {
    delete proc;
    throw;
  }
  return proc;
}

}  // namespace

// ---- leaving ----

bool TMethodEditor::QueryLeaveEdits(bool canDeny) {
  if (!changed_) return true;
  if (Parent && Parent->HWindow) Parent->ShowWindow(SW_SHOWNORMAL);
  std::string text = kLeaveText;
  if (canDeny) text += kLeaveCancelLine;
  const int answer = StoreApplication::MessageBox(nullptr, text.c_str(), "Method needs checking",
                                                  kQuestionBox | (canDeny ? MB_YESNOCANCEL : MB_YESNO));
  if (answer == IDCANCEL) {
    Check(canDeny, "canDenyChange", __LINE__);
    return false;
  }
  if (answer == IDYES) {
    const std::string edited = WholeText();
    {
      struct Storing {
        bool& on;
        explicit Storing(bool& flag) : on(flag) { on = true; }
        ~Storing() { on = false; }
      } storing(storingLeftText_);
      CheckMethod(false);
    }
    if (changed_ && canDeny) {
      StoreApplication::MessageBox(
          nullptr,
          "The current contents of the editor cannot\nbe saved.  Check method again to "
          "see error.",
          "Can't save source.", kErrorBox);
      return false;
    }
    if (changed_) {
      // The window must move on: the text waits for its member to be shown again.
      unstored_.obj = currObj_.get();
      unstored_.name = methodName_;
      unstored_.kind = addingState_;
      unstored_.text = edited;
    }
  } else {
    unstored_ = Unstored();
  }
  changed_ = 0;
  return true;
}

void TMethodEditor::RestoreUnstored() {
  if (unstored_.text.empty() || !edit_->HWindow) return;
  InterObjRep* obj = unstored_.obj.get();
  if (!obj || obj->isDestroyed()) {
    unstored_ = Unstored();
    return;
  }
  if (obj != currObj_.get() || unstored_.kind != addingState_ ||
      smart_strcmp(unstored_.name.c_str(), methodName_.c_str()) != 0)
    return;
  const std::string text = unstored_.text;
  unstored_ = Unstored();
  edit_->SetWindowText(text.c_str());
  changed_ = 1;
}

// ---- the kind of text ----

MemberKind TMethodEditor::DetectSourceKind(const char* text) const {
  InterObjRep* obj = currObj_.get();
  if (!obj) return MT_None;
  if (!isAdding()) {
    if (methodName_.empty()) return MT_None;
    Field* f = obj->findField(methodName_.c_str());
    if (!f || !f->isMethod()) return MT_Property;
    return f->isBasicProcedure() ? MT_Sub : MT_DeclareSub;
  }
  const MemberKind kind = KindOfFirstStatement(text ? text : "");
  return kind == MT_None ? addingState_ : kind;
}

// ---- Check ----

bool TMethodEditor::CheckMethod(bool showMessages) {
  InterObjRep* obj = currObj_.get();
  // Edited text, or a stored procedure that does not compile, while nothing is suspended.
  if (!obj || obj->isDestroyed() || !edit_->HWindow || (isDebugging() && !storingLeftText_) ||
      (!changed_ && !methodNeedsChecking()))
    return false;
  InterObjRef hold(obj);
  const int caretLine = CurrentLine();
  const std::string source = WholeText();
  if (source.find_first_not_of(" \t\r\n") == std::string::npos) {
    if (showMessages)
      StoreApplication::MessageBox(nullptr, "There is nothing to store: the editor is empty.\nThe member stays as it was.",
                                   "Nothing to store", kReportBox);
    return false;
  }
  const MemberKind kind = DetectSourceKind(source.c_str());
  Check(kind != MT_None, "curSourceType != MT_None", __LINE__);

  InterObjRep* target = obj;
  std::string newName;
  CheckError error;
  bool stored = false, overrideInstead = false;
  try {
    OpenModuleResource module(obj->module());
    switch (kind) {
      case MT_Sub:
      case MT_Function:
      case MT_Custom1:
      case MT_Custom2:
      case MT_Override:
        StoreMember(ParseProcedure(source), target, newName);
        break;
      case MT_DeclareSub:
      case MT_DeclareFunction:
        StoreMember(ParserParseDeclare(source.c_str()), target, newName);
        break;
      case MT_Event: {
        InterObj on(obj);
        ParserParseEvent(source.c_str(), on);
        break;
      }
      case MT_Property: {
        Field* f = ParserParseProperty(source.c_str());
        Check(f && f->isInterProcDataField(), "f->isInterProcDataField()", __LINE__);
        const InterProcDataField* property = static_cast<InterProcDataField*>(f);
        const std::string name = property->name(), getter = property->getterName(),
                          setter = property->setterName(), type = PropertyTypeName(*property);
        const bool readOnly = property->isReadOnly();
        StoreMember(f, target, newName);
        const std::string comment = "  ' Default method for procedural property \"" + name + "\"";
        if (AddDefaultMethod(getter.c_str(), nullptr, type.c_str(), comment.c_str())) methodListInvalid_ = 1;
        if (!readOnly && AddDefaultMethod(setter.c_str(), ("(newValue As " + type + ")").c_str(), nullptr,
                                          comment.c_str()))
          methodListInvalid_ = 1;
        break;
      }
      default:
        Check(false, "Unexpected source type", __LINE__);
    }
    stored = true;
  } catch (CollisionOnSelf&) {
    error.text =
        "Method could not be added because:\nThe new method name collides with an existing method also\n"
        "defined by this object.";
    error.caption = "Method not added";
    error.line = 0;
  } catch (CollisionOnParent&) {
    error.text =
        "Method could not be added because the new\nmember's type conflicts with a member of the same name\n"
        "defined by the parent of this object.";
    error.caption = "Member not added";
    error.line = 0;
    overrideInstead = true;
  } catch (StoreException& e) {
    error.line = e.line() < 0 ? 0 : e.line();
    SelectErrorLine(error.line, -1);
    // The store's refusal is reported whether or not the caller wants messages.
    StoreApplication::HandleException(e);
  } catch (SyntaxError& e) {
    error.text = e.what();
    error.caption = "Syntax Error";
    error.line = e.line() < 0 ? 0 : e.line();
    error.length = e.column() < 2 ? 2 : e.column();
  } catch (ParserException& e) {
    error.text = e.what();
    error.caption = "Parsing Error";
    error.line = e.line() < 0 ? 0 : e.line();
  }

  if (overrideInstead) {
    // The text stays for another attempt as an override of the parent's member.
    changed_ = 0;
    SetCurrent(currObj_.get(), "", -1, MT_Override, 0);
  }
  if (stored) {
    if (kind == MT_Event) {
      eventListInvalid_ = selectEvent_ = 1;
    } else if (smart_strcmp(newName.c_str(), methodName_.c_str()) != 0) {
      methodListInvalid_ = 1;
    }
    reloadSource_ = 1;
    changed_ = 0;
    const bool result = SetCurrent(target, newName.c_str(), caretLine, MT_None, 0);
    Check(result, "result", __LINE__);
  }

  if (error.text.empty() && error.line < 0) {
    if (methodList_->HWindow) methodList_->SetFocus();
  } else {
    Check(error.line >= 0, "errorLine >=0", __LINE__);
    SelectErrorLine(error.line, error.length);
    if (methodList_->HWindow) methodList_->Invalidate();
    if (!error.text.empty() && showMessages)
      StoreApplication::MessageBox(nullptr, error.text.c_str(), error.caption.c_str(), kErrorBox);
  }
  if (kind == MT_Property) ObjectEditorMgr::SendRefreshOthers(EditorObject(), kRefreshAddedProperty);
  return stored;
}

void TMethodEditor::SelectErrorLine(int line, int length) {
  if (!edit_->HWindow) return;
  const int lines = int(edit_->SendMessage(EM_GETLINECOUNT));
  if (lines > 0 && line >= lines) line = lines - 1;
  long start = long(edit_->SendMessage(EM_LINEINDEX, WPARAM(line < 0 ? 0 : line)));
  if (start < 0) start = 0;
  // The whole line is its length and one more: the characters to select are length - 1,
  // at least one.
  if (length < 0) length = int(edit_->SendMessage(EM_LINELENGTH, WPARAM(start))) + 1;
  const int count = length - 1 < 1 ? 1 : length - 1;
  edit_->SendMessage(EM_SETSEL, WPARAM(start), LPARAM(start + count));
}

// ---- storing ----

void TMethodEditor::AddMemberField(InterObjRep* target, Field* field) { target->addField(field, nullptr, 0); }

void TMethodEditor::RemoveMemberField(InterObjRep* target, const char* name) { target->removeField(name); }

void TMethodEditor::RemapStopPoints(Field* old, Field* now) {
  if (!old || !now || !old->isMethod() || !now->isMethod()) return;
  edit_->StopPoints().remapBreakpointProcedure(static_cast<MethodField*>(old), static_cast<MethodField*>(now));
  edit_->StopPoints().remapWatchpointProcedure(static_cast<MethodField*>(old), static_cast<MethodField*>(now));
}

void TMethodEditor::ReplaceMember(InterObjRep* target, const std::string& name, Field* field) {
  std::unique_ptr<Field> owned(field);
  Field* old = target->definesField(name.c_str()) ? target->findField(name.c_str()) : nullptr;
  const std::string aside = kAsidePrefix + name;
  if (old) target->renameField(name.c_str(), aside.c_str());
  try {
    AddMemberField(target, owned.release());  // a refused field is dropped by the store
  } catch (...) {
    if (old) target->renameField(aside.c_str(), name.c_str());
    throw;
  }
  if (!old) return;
  Field* now = target->findField(name.c_str());
  RemapStopPoints(old, now);
  try {
    RemoveMemberField(target, aside.c_str());
  } catch (...) {
    // The old member stays as it was, with its stop points.
    RemapStopPoints(now, old);
    target->removeField(name.c_str());
    target->renameField(aside.c_str(), name.c_str());
    throw;
  }
}

void TMethodEditor::StoreMember(Field* newField, InterObjRep*& target, std::string& newName) {
  Check(newField != nullptr, "newField", __LINE__);
  std::unique_ptr<Field> field(newField);
  const bool method = field->isMethod();
  const std::string n = field->name();
  InterObjRep* first = target;
  const std::string oldName = methodName_;

  // A handler "<embedded>_<event>" typed in the embedded object's editor goes to the
  // container that holds the handlers.
  if (method) {
    InterObjRep* holder = target->handlerContainer();
    const size_t cut = n.find('_');
    if (holder && holder != target && cut != std::string::npos && cut > 0) {
      Field* embed = holder->findField(n.substr(0, cut).c_str());
      if (embed && (embed->isEmbedObjField() || embed->isObjectRef()) && DefinesEvent(first, n.substr(cut + 1)))
        target = holder;
    }
  }

  const bool sameMember = target == first && !oldName.empty() && smart_strcmp(n.c_str(), oldName.c_str()) == 0;
  if (sameMember) {
    ReplaceMember(target, n, field.release());
    newName = n;
    return;
  }

  auto renameQuestion = [&] {
    const std::string text = "Delete old member: '" + oldName + "' \nBefore adding new member: '" + n + "' ?";
    return StoreApplication::MessageBox(nullptr, text.c_str(), "Member name changed", kQuestionBox | MB_YESNO) ==
           IDYES;
  };
  bool removeOld = false;
  if (target->definesField(n.c_str())) {
    const std::string text = "Member '" + n + "' is already defined by this object.\nShould it be replaced?";
    if (StoreApplication::MessageBox(nullptr, text.c_str(), "Member already exists", kQuestionBox | MB_YESNO) !=
        IDYES)
      throw CollisionOnSelf(n.c_str());
    removeOld = !oldName.empty() && renameQuestion();
    ReplaceMember(target, n, field.release());
  } else {
    try {
      AddMemberField(target, field.release());
    } catch (FieldCollision&) {
      throw;
    } catch (AccessDenied&) {
      throw;
    } catch (StoreException&) {
      StoreApplication::MessageBox(nullptr, "There was an unexpected conflict with adding the current member.",
                                   "Illegal Field Add", kErrorBox);
      throw;
    }
    removeOld = !oldName.empty() && renameQuestion();
  }
  newName = n;

  Field* old = removeOld ? first->findField(oldName.c_str()) : nullptr;
  if (old && first->definesField(oldName.c_str())) {
    Field* now = target->findField(n.c_str());
    RemapStopPoints(old, now);
    try {
      RemoveMemberField(first, oldName.c_str());
    } catch (...) {
      // Both members as they were: the new one goes again, the old keeps its stop points.
      RemapStopPoints(now, old);
      target->removeField(n.c_str());
      throw;
    }
  }
}

bool TMethodEditor::AddDefaultMethod(const char* name, const char* args, const char* returnType,
                                     const char* comment) {
  InterObjRep* obj = currObj_.get();
  if (!obj || !name || !*name || obj->findField(name)) return false;
  std::string text;
  BuildProcedureText(text, name, args, returnType, comment);
  try {
    InterProcField* proc = nullptr;
    {
      OpenModuleResource module(obj->module());
      proc = ParseProcedure(text);
    }
    AddMemberField(obj, proc);
  } catch (const XException&) {
    return false;  // a default method that does not parse or store is left out
  }
  methodListInvalid_ = 1;
  return true;
}
