// The modal runner under Xvfb with three top-level windows, one disabled before: while
// a prompt is open the two others are disabled, afterwards exactly those two are
// enabled again, with and without an application object and when the dialog throws;
// the busy signal is off for the run.
#include "developer/executemodal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "developer/modalinput.h"
#include "store/storeapp.h"
#include "testkit/storekit.h"
#include "testkit/testkit.h"
#include "winlib/applicat.h"

namespace {

class BusyLogApp : public StoreApplication {
 public:
  void SignalBusyV() override {
    log += "busy,";
    StoreApplication::SignalBusyV();
  }
  void SignalNotBusyV() override {
    log += "not busy,";
    StoreApplication::SignalNotBusyV();
  }
  std::string log;
};

BusyLogApp& App() { return storekit::StartStore<BusyLogApp>(); }

// A prompt whose run ends in an exception once the dialog has been answered.
class ThrowingPrompt : public TModalInput {
 public:
  using TModalInput::TModalInput;
  int Execute() override {
    TModalInput::Execute();
    throw std::runtime_error("prompt failed");
  }
};

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    App().log.clear();
    for (int i = 0; i < 3; ++i) {
      std::string title = "Top " + std::to_string(i);
      tops_[i] = ::CreateWindowExA(0, "STATIC", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20 + 40 * i,
                                   20 + 40 * i, 200, 120, nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(nullptr, tops_[i]);
    }
    ::EnableWindow(tops_[2], FALSE);
  }
  void TearDown() override {
    for (HWND h : tops_) ::DestroyWindow(h);
  }
  std::string Enabled() const {
    std::string s;
    for (HWND h : tops_) s += ::IsWindowEnabled(h) ? '1' : '0';
    return s;
  }
  // Runs a prompt answered OK with text; the windows' states while it was open are
  // answered in during.
  int Run(TModalInput& prompt, std::string& during) {
    testkit::BoxAnswerer answerer;
    answerer.Script(IDOK, [&](HWND box) {
      during = Enabled();
      testkit::SetItemText(box, TInputDialog::IdEdit, "Form1");
      return 0;
    });
    return ExecuteModal(prompt);
  }
  HWND tops_[3] = {};
};

TEST_F(Runner, DisablesTheEnabledWindowsForTheRunOnly) {
  struct Case {
    const char* name;
    bool application;
    bool throws;
  } cases[] = {
      {"without an application object", false, false},
      {"with an application object", true, false},
      {"when the dialog throws", false, true},
      {"when the dialog throws under an application", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App().log.clear();
    std::unique_ptr<TApplication> app;
    if (c.application) app.reset(new TApplication("ovdev modal test"));
    ASSERT_EQ(c.application, GetApplicationObject() != nullptr);
    char text[TModalInput::kTextSize] = "";
    std::string during;
    if (c.throws) {
      ThrowingPrompt prompt(nullptr, "New form", "Name:", text);
      EXPECT_THROW(Run(prompt, during), std::runtime_error);
    } else {
      TModalInput prompt(nullptr, "New form", "Name:", text);
      EXPECT_EQ(IDOK, Run(prompt, during));
    }
    EXPECT_EQ("000", during);
    EXPECT_EQ("110", Enabled());
    EXPECT_STREQ("Form1", text);
    EXPECT_EQ("not busy,busy,", App().log);
  }
}

TEST_F(Runner, AWindowEnabledAgainDuringTheRunIsLeftAlone) {
  // Only the record's windows are touched afterwards: one destroyed meanwhile is skipped.
  char text[TModalInput::kTextSize] = "";
  TModalInput prompt(nullptr, "New form", "Name:", text);
  testkit::BoxAnswerer answerer;
  answerer.Script(IDOK, [&](HWND) {
    ::DestroyWindow(tops_[0]);
    return 0;
  });
  EXPECT_EQ(IDOK, ExecuteModal(prompt));
  EXPECT_FALSE(::IsWindow(tops_[0]));
  EXPECT_TRUE(::IsWindowEnabled(tops_[1]));
  EXPECT_FALSE(::IsWindowEnabled(tops_[2]));
}

}  // namespace
