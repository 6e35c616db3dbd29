// ovclassdoc: writes the class reference (docs/classes.md) from the object store's own
// signatures. It starts the store, publishes every library of the product in turn and,
// for each class a library published, writes its name, programmatic identifier and
// parent, what the library's export POD_ClassNotes says of it (rules no signature
// shows), then its properties with their types, its methods and events as Basic
// declarations, and last the enumerations each library made, with their values.
//
//   ovclassdoc OUTPUT.md
//
// It also checks the launcher's table of which library publishes which class (the hint
// for a missing PublishObjectDLL line) against what the libraries published, and ends
// with 1 when the two differ (the file is written all the same), 2 when it cannot run.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "runtime/loaderrors.h"
#include "store/enum.h"
#include "store/field.h"
#include "store/field_comp.h"
#include "store/idstring.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/signature.h"
#include "store/types.h"

namespace {

struct Library {
  const char* name;
  const char* about;
};

// In publishing order: each one's classes may derive from those before it.
const Library kLibraries[] = {
    {"ovstore", "The object store's own classes, published by the launcher before any module"},
    // Before oviui1, which publishes it too (its "Bitmap" reads from a "BinaryFile").
    {"ovitool", "Binary files and data buffers"},
    // Before oviui1, which publishes it too (its "RecordSet" is a "Dynaset").
    {"ovdb", "Databases and dynasets"},
    {"oviui1", "Forms, windows, buttons, menus, fonts, bitmaps, record sets and the screen"},
    {"oviui2", "The standard controls, the OpenGL view and automation"},
    {"ovcdlg", "The common dialogs"},
    // Last: it publishes the window library's classes before its own.
    {"ovdev", "The developer tools: the form, property, menu and method editors, their manager, "
              "the debugger and its windows"},
};

std::string TypeName(unsigned char code, const std::string& className) {
  unsigned char t = code & 0x1F;
  if (!className.empty() && (t == kTypeObject || t == kTypeLong || t == 0)) return className;
  return IdTypeString(code).string();
}

std::string PropertyLine(const Field& f) {
  std::string type;
  if (EnumRep* e = f.enumeration())
    type = e->name();
  else
    type = TypeName(f.typeCode(), f.className());
  std::string line = "`" + std::string(f.name()) + " As " + type + "`";
  if (f.hasFlag(Field::kReadOnly)) line += " (read only)";
  return line;
}

std::string MethodLine(const Field& f) {
  const MethodField* m = dynamic_cast<const MethodField*>(&f);
  std::string params = m ? m->paramText().data() : "()";
  bool function = dynamic_cast<const CppFuncField*>(&f) != nullptr || (m && m->typeCode() != 0);
  std::string line = std::string(function ? "Function " : "Sub ") + f.name() + params;
  if (function) line += " As " + TypeName(m ? m->typeCode() : 0, f.className());
  return "`" + line + "`";
}

// The published classes in the temporary module's slots from index from on.
std::vector<InterObjRep*> ClassesFrom(int from) {
  std::vector<InterObjRep*> out;
  for (int i = from; i < ObjectStore::ModuleSlotCount(ObjectStore::kTempModule); ++i) {
    InterObjRep* o = ObjectStore::ModuleSlot(ObjectStore::kTempModule, i);
    if (o && o->isPrototype() && o->isTopLevel() && std::string(o->progId()).rfind("Orvanel.", 0) == 0)
      out.push_back(o);
  }
  return out;
}

// What a library says of one of its classes beyond the members (its export
// POD_ClassNotes), or null.
const char* ClassNotes(const char* library, const char* className) {
  HMODULE module = GetModuleHandleA((std::string(library) + ".dll").c_str());
  using NotesFn = const char* (*)(const char*);
  NotesFn notes = module ? reinterpret_cast<NotesFn>(GetProcAddress(module, "POD_ClassNotes")) : nullptr;
  return notes ? notes(className) : nullptr;
}

void WriteClass(FILE* out, InterObjRep* cls, const char* library) {
  std::fprintf(out, "### %s\n\n", cls->name());
  std::fprintf(out, "`%s`, library `%s`", cls->progId(), library);
  if (InterObjRep* parent = cls->parent())
    std::fprintf(out, "; from \"%s\" (and its members)", parent->name());
  std::fprintf(out, ".\n\n");
  if (const char* notes = ClassNotes(library, cls->name())) std::fprintf(out, "%s\n\n", notes);
  SignatureRep* sig = cls->signature();
  std::vector<std::string> properties, methods, events;
  for (int i = 0; sig && i < sig->fieldCount(); ++i) {
    const Field* f = sig->field(i);
    if (!f || f->hasFlag(Field::kHidden)) continue;
    if (f->isMethod())
      methods.push_back(MethodLine(*f));
    else
      properties.push_back(PropertyLine(*f));
  }
  for (int i = 0; sig && i < sig->eventCount(); ++i) {
    const EventDef* e = sig->eventDef(i);
    std::string params = e->paramText();
    if (params.empty() || params[0] != '(') params = "(" + params + ")";
    events.push_back("`Event " + std::string(e->name()) + params + "`");
  }
  const std::pair<const char*, std::vector<std::string>*> groups[] = {
      {"Properties", &properties}, {"Methods", &methods}, {"Events", &events}};
  for (const auto& g : groups) {
    if (g.second->empty()) continue;
    std::fprintf(out, "%s:\n\n", g.first);
    for (const std::string& line : *g.second) std::fprintf(out, "- %s\n", line.c_str());
    std::fprintf(out, "\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ovclassdoc OUTPUT.md\n");
    return 2;
  }
  OleInitialize(nullptr);
  IdString::Initialize();
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::fprintf(stderr, "ovclassdoc: cannot write %s\n", argv[1]);
    return 2;
  }
  std::fprintf(
      out,
      "# Orvanel classes\n\n"
      "Generated from the object store's signatures of every published class by "
      "`docs/generate.sh`\n(the program `docs/classdoc.cpp`); do not edit it by hand. "
      "`docs_classes_test` fails when it is out\nof date.\n\n"
      "A text object file uses the classes of a library once a `Code` block has published it:\n\n"
      "    Begin Code\n      ModuleManager.PublishObjectDLL(\"oviui2\")\n    End Code\n\n"
      "The classes of `ovstore` need no line. Every object also has the members of the class it\n"
      "comes from (\"from\"). Positions and sizes (`Left`, `Top`, `Width`, `Height`, `Move`) are in\n"
      "twips: 1440 to the inch, 15 to a pixel on a 96-dpi screen. Properties typed by an\n"
      "enumeration take its names or its values; Boolean properties answer -1 (True) or 0.\n\n");
  int mismatches = 0;
  std::vector<std::pair<const char*, int>> enumsFrom;  // library, first enumeration index
  std::set<std::string> seen;
  for (const Library& lib : kLibraries) {
    int firstSlot = ObjectStore::ModuleSlotCount(ObjectStore::kTempModule);
    int firstEnum = EnumRep::Count();
    try {
      if (std::string(lib.name) == "ovstore")
        ObjectStore::Initialize();
      else
        ObjectStore::PublishObjectDLL(lib.name);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ovclassdoc: %s could not be published: %s\n", lib.name, e.what());
      std::fclose(out);
      return 2;
    }
    enumsFrom.push_back({lib.name, firstEnum});
    std::fprintf(out, "## Library %s\n\n%s.\n\n", lib.name, lib.about);
    for (InterObjRep* cls : ClassesFrom(firstSlot)) {
      if (!seen.insert(cls->name()).second) continue;
      WriteClass(out, cls, lib.name);
      const char* hinted = loaderrors::LibraryOfClass(cls->name());
      bool wanted = std::string(lib.name) != "ovstore";
      if (wanted ? !hinted || std::string(hinted) != lib.name : hinted != nullptr) {
        std::fprintf(stderr, "ovclassdoc: the launcher's table gives \"%s\" to %s, but %s publishes it\n",
                     cls->name(), hinted ? hinted : "no library", lib.name);
        ++mismatches;
      }
    }
  }
  std::fprintf(out, "## Enumerations\n\n");
  for (size_t l = 0; l < enumsFrom.size(); ++l) {
    int end = l + 1 < enumsFrom.size() ? enumsFrom[l + 1].second : EnumRep::Count();
    for (int i = enumsFrom[l].second; i < end; ++i) {
      EnumRep* e = EnumRep::At(i);
      if (!e) continue;
      std::fprintf(out, "### %s\n\nLibrary `%s`.\n\n", e->name(), enumsFrom[l].first);
      for (int k = 0; k < e->entries().entries(); ++k)
        std::fprintf(out, "- \"%s\" = %ld\n", e->entries().at(k).text.c_str(),
                     (long)e->entries().at(k).value);
      std::fprintf(out, "\n");
    }
  }
  if (std::fclose(out) != 0) return 2;
  return mismatches ? 1 : 0;
}
