// Threads that end, on the static build: the test program's own thread-end callback runs
// the library's detach step under the loader lock, as JXLIB.dll's entry does. A thread
// that ends while the API lock is held must not wait for it; the records of ended
// threads are freed by the next entry step, jxLibInit or jxLibTerm, and the thread count
// tells live threads only.
#include "dbapi/jxconnect.h"
#include "dbapi/jxerrors.h"
#include "dbapi/jxcolumns.h"
#include "dbapi/jxlibinit.h"
#include "libframe.h"

#include "dbutil/jxpertask.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>

namespace {

void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_DETACH) libThreadDetach();
}

}  // namespace

// The thread-end callback of this program (the loader calls the entries of this section
// for every thread that starts or ends, holding its lock).
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK ovThreadEndCallback =
    onThreadEvent;

namespace {

// A join that fails instead of hanging.
const DWORD kJoinLimit = 60000;

lib_task* task() { return static_cast<lib_task*>(mdsGetPerTaskData(PTD_API_TASK)); }

// A thread running fn; joined (or found hanging) by join().
class Worker {
 public:
  template <class Fn>
  explicit Worker(Fn fn) : fn_(new std::function<void()>(fn)) {
    handle_ = CreateThread(nullptr, 0, run, fn_, 0, nullptr);
  }
  ~Worker() {
    if (handle_) CloseHandle(handle_);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  bool join() { return handle_ && WaitForSingleObject(handle_, kJoinLimit) == WAIT_OBJECT_0; }

 private:
  static DWORD WINAPI run(LPVOID p) {
    std::function<void()>* fn = static_cast<std::function<void()>*>(p);
    (*fn)();
    delete fn;
    return 0;
  }
  std::function<void()>* fn_;
  HANDLE handle_;
};

void endLibrary() {
  for (int i = 0; i < 4 && task(); ++i) jxLibTerm();
  ASSERT_EQ(task(), nullptr);
}

}  // namespace

TEST(Threads, EndUnderTheApiLock) {
  endLibrary();
  ASSERT_NE(jxVerNum(), nullptr);
  ASSERT_NE(task(), nullptr);
  EXPECT_EQ(task()->threadCount, 1);

  HANDLE called = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE end = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Worker worker([&] {
    jxVerNum();
    SetEvent(called);
    WaitForSingleObject(end, INFINITE);
  });
  ASSERT_EQ(WaitForSingleObject(called, kJoinLimit), WAIT_OBJECT_0);
  EXPECT_EQ(task()->threadCount, 2);
  libApiLock();
  SetEvent(end);
  bool joined = worker.join();
  libApiUnlock();
  EXPECT_TRUE(joined) << "a thread that ends waits for the API lock";
  CloseHandle(called);
  CloseHandle(end);
  if (!joined) return;

  // The ended thread's record is freed by the next entry step.
  ASSERT_NE(jxVerNum(), nullptr);
  EXPECT_EQ(task()->threadCount, 1);
  endLibrary();
}

// 200 workers, each making one call and ending, while another thread starts and stops
// the library and connects in rounds: nobody hangs, and at the end only the live
// threads are counted.
TEST(Threads, EndDuringStartsAndStops) {
  endLibrary();
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  Worker cycler([&] {
    while (!stop) {
      jxLibInit();
      int16_t h = jxConnect("DSN=OrvanelTest");
      if (h > 0) jxDisconnect(h);
      jxLibTerm();
      ++rounds;
    }
  });
  int hung = 0;
  for (int i = 0; i < 200; ++i) {
    Worker worker([] { jxVerNum(); });
    if (!worker.join()) ++hung;
  }
  stop = true;
  EXPECT_TRUE(cycler.join()) << "the starts and stops hang";
  EXPECT_EQ(hung, 0);
  EXPECT_GT(rounds, 0);

  // This thread is the only one alive with a record once its call has freed the others.
  ASSERT_NE(jxVerNum(), nullptr);
  ASSERT_NE(task(), nullptr);
  EXPECT_EQ(task()->threadCount, 1);
  EXPECT_EQ(jxLibTerm(), 0);
  EXPECT_EQ(task(), nullptr);
}

// A thread id that comes back finds nothing of the thread that had it: its slots are the
// new thread's own.
TEST(Threads, AReusedIdFindsNothing) {
  endLibrary();
  ASSERT_NE(jxVerNum(), nullptr);
  for (int i = 0; i < 20; ++i) {
    void* seen = reinterpret_cast<void*>(1);
    void* list = reinterpret_cast<void*>(1);
    Worker first([] { jxVerNum(); });
    ASSERT_TRUE(first.join());
    Worker second([&] {
      seen = mdsGetPerThreadData(PTH_API_THREAD);
      list = mdsGetPerThreadData(PTH_ERROR_LIST);
    });
    ASSERT_TRUE(second.join());
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(list, nullptr);
  }
  ASSERT_NE(jxVerNum(), nullptr);
  EXPECT_EQ(task()->threadCount, 1);
  endLibrary();
}
