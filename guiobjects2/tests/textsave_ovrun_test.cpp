// Modules saved by the application itself (ModuleManager.SaveModule in its "Startup",
// ovrun.exe run as a program), the file read back after each run:
// - a list box and a file list box on a shown form keep the places the module gave them
//   at every save, also after Sorted and MultiSelect made their windows again, and
//   MultiSelect comes back from the file;
// - comments at the ends of "Type" and "End Type" lines come back on their lines, the
//   file's last line (with no line end) included, and a second save writes the same.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "testkit/testkit.h"

namespace {

const char kModule[] =
    "' A shown form with two lists and a text box. KeepApp shows it and saves the module;\n"
    "' SortApp sorts the list box and makes both lists multi-select first; ReadApp tells\n"
    "' the list box's selection mode and how many of two selected rows it holds.\n"
    "Begin Code\n"
    "  ModuleManager.PublishObjectDLL(\"oviui1\")\n"
    "  ModuleManager.PublishObjectDLL(\"oviui2\")\n"
    "End Code\n"
    "\n"
    "Type Form1 From Form\n"
    "  Type L From ListBox\n"
    "  End Type\n"
    "  Type F From FileListBox\n"
    "  End Type\n"
    "  Type T From TextBox\n"
    "  End Type\n"
    "End Type\n"
    "\n"
    "Type KeepApp From Application\n"
    "  Sub Startup()\n"
    "    Form1.Show\n"
    "    If ModuleManager.SaveModule(Form1) = -1 Then ExitCode = 3\n"
    "  End Sub\n"
    "End Type\n"
    "\n"
    "Type SortApp From Application\n"
    "  Sub Startup()\n"
    "    Form1.Show\n"
    "    Form1.L.AddItem \"b\"\n"
    "    Form1.L.AddItem \"a\"\n"
    "    Form1.L.Sorted = True\n"
    "    Form1.L.MultiSelect = \"Extended\"\n"
    "    Form1.F.MultiSelect = \"Standard\"\n"
    "    If ModuleManager.SaveModule(Form1) = -1 Then ExitCode = 3\n"
    "  End Sub\n"
    "End Type\n"
    "\n"
    "Type ReadApp From Application\n"
    "  Sub Startup()\n"
    "    Form1.Show\n"
    "    Form1.L.AddItem \"one\"\n"
    "    Form1.L.AddItem \"two\"\n"
    "    Form1.L.SetSelected 0, True\n"
    "    Form1.L.SetSelected 1, True\n"
    "    ExitCode = 10 * Form1.L.MultiSelect + Form1.L.SelCount\n"
    "  End Sub\n"
    "End Type\n"
    "\n"
    "Begin Code\n"
    "  Form1.Move 1500, 1500, 5400, 3600\n"
    "  Form1.L.Move 120, 250, 1000, 500\n"
    "  Form1.F.Move 1500, 250, 2000, 1500\n"
    "  Form1.T.Move 120, 1000, 1000, 500\n"
    "End Code\n";

const char kCommentedModule[] =
    "' A form, its button and an application, each Type and End Type line with its comment.\n"
    "Begin Code\n"
    "  ModuleManager.PublishObjectDLL(\"oviui1\")\n"
    "End Code\n"
    "\n"
    "Type Form1 From Form  ' the form\n"
    "  Dim Count As Long  ' a count\n"
    "  Type Button1 From Button  ' its button\n"
    "    Type Inner ' deeper\n"
    "      Dim Depth As Long\n"
    "    End Type ' deeper ends\n"
    "  End Type   ' the button ends\n"
    "End Type  ' the form ends\n"
    "\n"
    "Type SaveApp From Application  ' the application\n"
    "  Sub Startup()\n"
    "    If ModuleManager.SaveModule(Form1) = -1 Then ExitCode = 3\n"
    "  End Sub\n"
    "End Type  ' the last line";

// The lines, each with its comment, as an unedited save must give them back.
const char* const kKept[] = {
    "Type Form1 From Form  ' the form\n",   "  Dim Count As Long  ' a count\n",
    "  Type Button1 From Button  ' its button\n", "    Type Inner ' deeper\n",
    "    End Type ' deeper ends\n",         "  End Type   ' the button ends\n",
    "End Type  ' the form ends\n",          "Type SaveApp From Application  ' the application\n",
    "End Type  ' the last line\n",
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "" when a and b are the same text; else the first line where they differ.
std::string Difference(const std::string& a, const std::string& b) {
  if (a == b) return std::string();
  size_t line = 1, at = 0;
  for (; at < a.size() && at < b.size() && a[at] == b[at]; ++at)
    if (a[at] == '\n') ++line;
  auto lineAt = [at](const std::string& t) {
    const size_t start = t.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
    return t.substr(from, t.find('\n', from) - from);
  };
  return "line " + std::to_string(line) + ": \"" + lineAt(a) + "\" became \"" + lineAt(b) + "\"";
}

// The Move line of the With block of member in a saved file ("" when there is none).
std::string MoveOf(const std::string& text, const std::string& member) {
  const size_t with = text.find("With ." + member + "\n");
  if (with == std::string::npos) return std::string();
  const size_t move = text.find(".Move(", with);
  const size_t end = text.find('\n', move);
  if (move == std::string::npos || end == std::string::npos) return std::string();
  return text.substr(move, end - move);
}

// The places the module's Code block gives, as a save writes them.
std::string Places(const std::string& text) {
  return MoveOf(text, "L") + " " + MoveOf(text, "F") + " " + MoveOf(text, "T");
}
const char kPlaces[] = ".Move(120, 250, 1000, 500) .Move(1500, 250, 2000, 1500) .Move(120, 1000, 1000, 500)";

// Runs app of module in dir; its exit code (~0u when it did not end or showed a box).
DWORD RunOvrun(const testkit::TestDataDir& dir, const char* module, const char* app) {
  testkit::ProcessBoxes boxes;
  testkit::ProcessOutcome out = boxes.Run(
      "\"" + testkit::ProgramFolder() + "\\ovrun.exe\" " + module + " -app " + app, 120000, dir.Path().c_str());
  EXPECT_TRUE(out.finished) << app;
  for (const auto& b : out.boxes) ADD_FAILURE() << app << " showed [" << b.caption << ": " << b.text << "]";
  return out.finished && out.boxes.empty() ? out.exitCode : ~0u;
}

// The text of module after app, which saves it (exit code 3), ran; "" when it did not.
std::string SavedBy(const testkit::TestDataDir& dir, const char* module, const char* app) {
  const DWORD code = RunOvrun(dir, module, app);
  EXPECT_EQ(3u, code) << app << " did not save " << module;
  return code == 3u ? ReadAll(dir.File(module)) : std::string();
}

}  // namespace

TEST(OvrunSave, ShownListsKeepTheirPlacesAtEverySave) {
  testkit::TestDataDir dir("oviui2_shownlists");
  std::ofstream(dir.File("lists.obo"), std::ios::binary) << kModule;

  const std::string first = SavedBy(dir, "lists.obo", "KeepApp");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(kPlaces, Places(first)) << first;
  // Loaded, shown and saved again: the same file each time.
  for (int run = 2; run <= 4; ++run) EXPECT_EQ("", Difference(first, SavedBy(dir, "lists.obo", "KeepApp"))) << run;

  // Sorted and MultiSelect made on the shown lists make their windows again: the
  // places stay, and the file says both settings.
  const std::string sorted = SavedBy(dir, "lists.obo", "SortApp");
  EXPECT_EQ(kPlaces, Places(sorted)) << sorted;
  EXPECT_NE(std::string::npos, sorted.find("  .Sorted = True\n")) << sorted;
  EXPECT_NE(std::string::npos, sorted.find("  .MultiSelect = \"Extended\"\n")) << sorted;
  EXPECT_NE(std::string::npos, sorted.find("  .MultiSelect = \"Standard\"\n")) << sorted;
  EXPECT_EQ("", Difference(sorted, SavedBy(dir, "lists.obo", "KeepApp")));

  // The list read from the file selects many rows: MultiSelect 2, both rows selected.
  EXPECT_EQ(22u, RunOvrun(dir, "lists.obo", "ReadApp"));
}

TEST(OvrunSave, CommentsAfterTypeAndEndTypeLinesStayOnTheirLines) {
  testkit::TestDataDir dir("oviui2_typecomments");
  std::ofstream(dir.File("commented.obo"), std::ios::binary) << kCommentedModule;

  const std::string first = SavedBy(dir, "commented.obo", "SaveApp");
  ASSERT_FALSE(first.empty());
  for (const char* line : kKept) {
    const size_t at = first.find(line);
    EXPECT_TRUE(at != std::string::npos && (at == 0 || first[at - 1] == '\n')) << "no line " << line;
  }
  if (HasFailure()) ADD_FAILURE() << "saved as\n" << first;
  EXPECT_EQ("", Difference(first, SavedBy(dir, "commented.obo", "SaveApp")));
}
