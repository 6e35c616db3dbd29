// File lists as a user's program shows them: ovrun.exe runs a form of four "FileListBox"
// controls over a folder whose files other programs made (cmd.exe, its attrib command
// and a Linux shell), never this test or the product. The lists' rows are read from
// their windows by this process and compared with what the program itself reports
// (ListCount and List(i) in a text box); a button on the form then points the lists at
// an empty folder, a missing one and the drives. Sorted lists, a file list box's and a
// file combo box's, hold their rows in a sorted list box's order, the rows they list and
// those a program adds.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "boundformkit.h"

namespace {

using boundform::ChildrenOfClass;

// A form's method: "count:row|row|" of a list as the program reads it.
const char kRowsFunction[] = R"(  Function Rows(l As Object) As String
    Dim i As Integer
    Dim s As String
    s = l.ListCount & ":"
    For i = 0 To l.ListCount - 1
      s = s & l.List(i) & "|"
    Next i
    Rows = s
  End Function
)";

const std::string kProgram = R"(' Four file lists over the folder data; "Next" points them at bad places.
Begin Code
  ModuleManager.PublishObjectDLL("oviui1")
  ModuleManager.PublishObjectDLL("oviui2")
End Code

Type Form1 From Form
  Type F1 From FileListBox
  End Type
  Type F2 From FileListBox
  End Type
  Type F3 From FileListBox
  End Type
  Type F4 From FileListBox
  End Type
  Type Report From TextBox
  End Type
  Type NextRound From Button
  End Type

)" + std::string(kRowsFunction) + R"(
  Sub Tell()
    Report.Text = Rows(F1) & " " & Rows(F2) & " " & Rows(F3) & " " & Rows(F4)
  End Sub

  ' An empty folder, one that does not exist, an empty folder with its folders shown,
  ' and a missing folder with only the drives shown.
  Sub NextRound_Click()
    F1.Path = "empty"
    F2.Path = "missing\nowhere"
    F3.Path = "empty"
    F4.ShowFiles = False
    F4.ShowDrives = True
    F4.Path = "missing"
    Tell
  End Sub
End Type

Type ListsApp From Application
  Sub Startup()
    MainForm = Form1
    Form1.F1.Path = "data"
    Form1.F2.Path = "data"
    Form1.F2.Filter = "*.*"
    Form1.F3.Path = "data"
    Form1.F3.ShowDirs = True
    Form1.F4.Path = "C:\windows"
    Form1.Show
    Form1.Tell
  End Sub
End Type

Begin Code
  Form1.Caption = "File lists"
  Form1.Move 600, 600, 9000, 4500
  Form1.F1.Move 120, 120, 2000, 2400
  Form1.F2.Move 2220, 120, 2000, 2400
  Form1.F3.Move 4320, 120, 2000, 2400
  Form1.F4.Move 6420, 120, 2000, 2400
  Form1.Report.Move 120, 2700, 8300, 400
  Form1.NextRound.Move 120, 3300, 1500, 450
  Form1.NextRound.Caption = "Next"
End Code
)";

const std::string kSortedProgram = R"(' Sorted file lists beside a sorted list box given the same rows.
Begin Code
  ModuleManager.PublishObjectDLL("oviui1")
  ModuleManager.PublishObjectDLL("oviui2")
End Code

Type Form1 From Form
  Type Files From FileListBox
  End Type
  Type Combo From FileComboBox
  End Type
  Type Plain From ListBox
  End Type
  Type Patterns From FileListBox
  End Type
  Type Report From TextBox
  End Type

)" + std::string(kRowsFunction) + R"(
  ' The sorted list box gets the file list's rows from the last to the first, and each
  ' list one more row.
  Sub Fill()
    Dim i As Integer
    For i = Files.ListCount - 1 To 0 Step -1
      Plain.AddItem Files.List(i)
    Next i
    Files.AddItem "m.bas"
    Combo.AddItem "m.bas"
    Plain.AddItem "m.bas"
    Files.ListIndex = Files.ItemIndex("[sub]")
    Report.Text = Rows(Files) & " " & Rows(Combo) & " " & Rows(Plain) & " " & Rows(Patterns) & " " & Files.SelType & " " & Files.SelPath
  End Sub
End Type

Type SortedApp From Application
  Sub Startup()
    MainForm = Form1
    Form1.Files.Path = "data"
    Form1.Combo.Path = "data"
    Form1.Patterns.Path = "data"
    Form1.Patterns.Filter = "*.txt;*.bas"
    Form1.Show
    Form1.Fill
  End Sub
End Type

Begin Code
  Form1.Caption = "Sorted file lists"
  Form1.Move 600, 600, 9000, 4500
  Form1.Files.Sorted = True
  Form1.Files.ShowDirs = True
  Form1.Files.ShowDrives = True
  Form1.Combo.Sorted = True
  Form1.Combo.ShowDirs = True
  Form1.Combo.ShowDrives = True
  Form1.Plain.Sorted = True
  Form1.Files.Move 120, 120, 2000, 2400
  Form1.Combo.Move 2220, 120, 2000, 2400
  Form1.Plain.Move 4320, 120, 2000, 2400
  Form1.Patterns.Move 6420, 120, 2000, 2400
  Form1.Report.Move 120, 2700, 8300, 400
End Code
)";

// Runs commandLine in dir and waits for it; its exit code, ~0u when it did not start.
DWORD RunAndWait(const std::string& commandLine, const std::string& dir) {
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, dir.c_str(), &si, &pi))
    return ~0u;
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = ~0u;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// The host's path of a folder of the Wine drive, "" when Wine does not say it.
std::string UnixPath(const std::string& path) {
  typedef char*(__cdecl * ToUnix)(const WCHAR*);
  ToUnix toUnix = (ToUnix)(void*)GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name");
  if (!toUnix) return std::string();
  std::wstring wide(path.begin(), path.end());
  char* unix = toUnix(wide.c_str());
  if (!unix) return std::string();
  std::string out = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

// Fills root\data as other programs do: cmd.exe writes one.txt, two.dat, ro.txt (made
// read-only by attrib) and hid.txt (made hidden), and the folder sub; a Linux shell
// writes linux.txt; cmd.exe makes root\empty. "" when all is there, else what is missing.
std::string FillByOtherPrograms(const std::string& root) {
  const std::string data = root + "\\data";
  CreateDirectoryA(data.c_str(), nullptr);
  const DWORD cmd = RunAndWait(
      "cmd.exe /c \"echo one> one.txt & echo two> two.dat & mkdir sub & echo ro> ro.txt & attrib +r ro.txt & "
      "echo hidden> hid.txt & attrib +h hid.txt & mkdir ..\\empty\"",
      data);
  if (cmd != 0) return "cmd.exe ended with " + std::to_string(cmd);
  std::ofstream(data + "\\mk.sh", std::ios::binary) << "cd \"$(dirname \"$0\")\" && echo made by sh > linux.txt && rm mk.sh\n";
  const std::string script = UnixPath(data + "\\mk.sh");
  if (script.empty()) return "no host path for " + data;
  // start does not wait for a Linux program: the script's end is its file gone.
  RunAndWait("start.exe /unix /bin/sh \"" + script + "\"", data);
  for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(20))
    if (GetFileAttributesA((data + "\\mk.sh").c_str()) == INVALID_FILE_ATTRIBUTES) break;
  for (const char* name : {"one.txt", "two.dat", "ro.txt", "hid.txt", "linux.txt", "sub", "..\\empty"})
    if (GetFileAttributesA((data + "\\" + name).c_str()) == INVALID_FILE_ATTRIBUTES) return std::string("no ") + name;
  if (GetFileAttributesA((data + "\\mk.sh").c_str()) != INVALID_FILE_ATTRIBUTES) return "the shell did not run";
  if (!(GetFileAttributesA((data + "\\ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY)) return "ro.txt is not read-only";
  if (!(GetFileAttributesA((data + "\\hid.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN)) return "hid.txt is not hidden";
  return "";
}

// "count:row|row|" of another program's list box or combo box (by the box's messages for
// the count, a row's length and its text), read from its window in wide characters:
// across processes the row comes as the window keeps it.
std::string RowsOf(HWND box, UINT countMsg, UINT lengthMsg, UINT textMsg) {
  const int n = (int)SendMessageW(box, countMsg, 0, 0);
  std::string rows = std::to_string(n) + ":";
  for (int i = 0; i < n; ++i) {
    WCHAR text[512] = L"";
    if (SendMessageW(box, lengthMsg, (WPARAM)i, 0) < 512) SendMessageW(box, textMsg, (WPARAM)i, (LPARAM)text);
    char row[1024] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, row, sizeof row, nullptr, nullptr);
    rows += std::string(row) + "|";
  }
  return rows;
}

std::string WindowRows(HWND list) { return RowsOf(list, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT); }
std::string ComboRows(HWND combo) { return RowsOf(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT); }

// The form's four lists from left to right.
std::vector<HWND> ListsOf(HWND form) {
  std::vector<HWND> lists = ChildrenOfClass(form, "ListBox");
  std::sort(lists.begin(), lists.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.left < rb.left;
  });
  return lists;
}

// What each list shows, as its window says.
std::vector<std::string> Shown(HWND form) {
  std::vector<std::string> shown;
  for (HWND list : ListsOf(form)) shown.push_back(WindowRows(list));
  return shown;
}

// The rows of the lists one after another with a space between, as the program reports them.
std::string Joined(const std::vector<std::string>& lists) {
  std::string all;
  for (const std::string& rows : lists) all += (all.empty() ? "" : " ") + rows;
  return all;
}

// Waits up to 10 s for the program's report to be other than before; the report.
std::string ReportAfter(HWND report, const std::string& before) {
  std::string now;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20))
    if ((now = testkit::TextOf(report)) != before) break;
  return now;
}

// The drives' rows as a listing shows them.
std::string DriveRows() {
  std::string rows;
  int n = 0;
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (mask & (1u << i)) rows += std::string("[-") + char('a' + i) + "-]|", ++n;
  return std::to_string(n) + ":" + rows;
}

// Runs "ovrun program -app app" in dir while drive works its form captioned caption, with
// the form's single text box; "ok" when drive closed it and the program ended, else what
// went wrong (the program is then ended).
std::string RunDriven(const testkit::TestDataDir& dir, const std::string& program, const std::string& app,
                      const char* caption, const std::function<std::string(HWND, HWND)>& drive,
                      testkit::ProcessOutcome& out) {
  std::string seen;
  DWORD pid = 0;
  std::thread driver([&] {
    HWND form = testkit::WaitForForm(caption, 60000);
    if (!form) {
      seen = "no form";
      return;
    }
    GetWindowThreadProcessId(form, &pid);
    std::vector<HWND> boxes = ChildrenOfClass(form, "Edit");
    if (boxes.size() != 1) {
      seen = "not one text box";
      return;
    }
    seen = drive(form, boxes[0]);
    if (seen.empty()) seen = boundform::CloseAndWait(form, pid);
  });
  testkit::ProcessBoxes boxes;
  out = boxes.Run("\"" + testkit::ProgramFolder() + "\\ovrun.exe\" " + program + " -app " + app, 120000,
                  dir.Path().c_str());
  driver.join();
  if (seen != "ok") boundform::Terminate(pid);
  return seen;
}

}  // namespace

// Files made by other programs are listed: ordinary and read-only ones, not the hidden
// one; folders with ShowDirs; the system's own folder. Bad places give empty lists.
TEST(OvrunFileLists, FilesOtherProgramsMadeAreListed) {
  testkit::TestDataDir dir("oviui2_filelists");
  ASSERT_EQ("", FillByOtherPrograms(dir.Path()));
  std::ofstream(dir.File("lists.obo"), std::ios::binary) << kProgram;

  const std::string files = "linux.txt|one.txt|ro.txt|two.dat|";
  const std::vector<std::string> firstRound = {"4:" + files, "4:" + files, "6:" + files + "[..]|[sub]|"};
  const std::vector<std::string> secondRound = {"0:", "0:", "1:[..]|", DriveRows()};
  std::vector<std::string> windows1, windows2;
  std::string report1, report2;
  auto drive = [&](HWND form, HWND report) -> std::string {
    if (ListsOf(form).size() != 4) return "not four lists";
    report1 = ReportAfter(report, "");
    windows1 = Shown(form);
    std::string e = boundform::Press(form, "Next");
    if (!e.empty()) return e;
    report2 = ReportAfter(report, report1);
    windows2 = Shown(form);
    return "";
  };
  testkit::ProcessOutcome out;
  EXPECT_EQ("ok", RunDriven(dir, "lists.obo", "ListsApp", "File lists", drive, out));
  EXPECT_TRUE(out.finished);
  for (const auto& b : out.boxes) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;

  // The windows show what the program reads.
  EXPECT_EQ(Joined(windows1), report1);
  EXPECT_EQ(Joined(windows2), report2);
  // The first three lists; the fourth, C:\windows, holds the system's files.
  ASSERT_EQ(4u, windows1.size());
  EXPECT_EQ(Joined(firstRound), Joined({windows1[0], windows1[1], windows1[2]}));
  EXPECT_NE(std::string::npos, windows1[3].find("notepad.exe|")) << windows1[3];
  EXPECT_EQ(secondRound, windows2);
}

// A sorted file list lists its files, folders and drives in the order a sorted list box
// gives the same rows, and a row a program adds lands in that one order; so does a
// sorted file combo box (Sorted set before its window is made, as a saved module sets
// it). The window shows what the program reads; the sorted list still tells a folder's
// row by its text. A Filter is one pattern: "*.txt;*.bas" lists nothing.
TEST(OvrunFileLists, SortedListsHoldTheListBoxsOneOrder) {
  testkit::TestDataDir dir("oviui2_sortedfilelists");
  const std::string data = dir.Path() + "\\data";
  ASSERT_TRUE(CreateDirectoryA(data.c_str(), nullptr));
  for (const char* folder : {"aaa", "sub"})
    ASSERT_TRUE(CreateDirectoryA((data + "\\" + folder).c_str(), nullptr));
  for (const char* file : {"A.bas", "b.txt", "Zed.txt", "1num.txt", "x-y.txt", "_u.txt"})
    std::ofstream(data + "\\" + file, std::ios::binary) << file;
  std::ofstream(dir.File("sorted.obo"), std::ios::binary) << kSortedProgram;

  std::vector<std::string> windows;
  std::string combo, report;
  auto drive = [&](HWND form, HWND reportBox) -> std::string {
    std::vector<HWND> combos = ChildrenOfClass(form, "ComboBox");
    if (combos.size() != 1 || ListsOf(form).size() != 3) return "not three lists and a combo box";
    report = ReportAfter(reportBox, "");
    windows = Shown(form);
    combo = ComboRows(combos[0]);
    return "";
  };
  testkit::ProcessOutcome out;
  EXPECT_EQ("ok", RunDriven(dir, "sorted.obo", "SortedApp", "Sorted file lists", drive, out));
  EXPECT_TRUE(out.finished);
  for (const auto& b : out.boxes) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;

  // Files, Plain and Patterns as their windows show them, then the combo box's rows.
  ASSERT_EQ(3u, windows.size());
  const std::string& sorted = windows[1];
  // The six files, [..], [aaa], [sub], the drives and the added row.
  const std::string drives = DriveRows();
  const std::string count = std::to_string(10 + std::count(drives.begin(), drives.end(), '|'));
  EXPECT_EQ(0u, sorted.find(count + ":")) << sorted;
  EXPECT_EQ(sorted, windows[0]);
  EXPECT_EQ(sorted, combo);
  EXPECT_EQ("0:", windows[2]);
  EXPECT_EQ(windows[0] + " " + combo + " " + windows[1] + " " + windows[2] + " 2 " + data + "\\sub", report);
}
