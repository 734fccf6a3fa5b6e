// No handle leaks: each service, registry and probe procedure runs 1000 times along a path
// without its fixed pauses, and the process's handle count must be the same afterwards.
#include <gtest/gtest.h>

#include <objbase.h>

#include <cstdio>
#include <vector>

#include "system/NTSecurityU.h"
#include "system/Probes.h"
#include "system/Registration.h"
#include "system/Services.h"
#include "tests/system/SystemTestSupport.h"

using namespace systest;

namespace {

// Enough calls that a handle lost on each one shows as a difference of a thousand between the
// counts.
constexpr int kCalls = 1000;

// The system's handle table, for Wine 8: its GetProcessHandleCount succeeds but reports 0
// (measured), while NtQuerySystemInformation(SystemHandleInformation) lists every handle.
struct SystemHandleEntry {
  // One row of the system table; the fields must match the layout the query writes, because the
  // loop below steps through rows by this struct's size.
  ULONG ownerPid;
  BYTE objectType;
  BYTE flags;
  USHORT value;
  void* object;
  ULONG access;
};
// The one-element array stands for the count rows that follow the count in the buffer, so indexes
// past 0 read on into the buffer.
struct SystemHandles {
  ULONG count;
  SystemHandleEntry entries[1];
};
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// Gives 0 when the function cannot be found or the query fails, so HandleCount reports 0 and
// HandleCountIsMeasured then fails its first assertion.
DWORD HandleCountFromSystemTable() {
  using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return 0;
  // Starts at 64 KiB and doubles on each length-mismatch status until the whole table fits; no
  // returned length is asked for, so only the status decides the growth.
  std::vector<std::uint8_t> buffer(1 << 16);
  LONG status;
  while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), nullptr)) ==
         kStatusInfoLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) return 0;
  const auto* table = reinterpret_cast<const SystemHandles*>(buffer.data());
  DWORD count = 0;
  // Only rows owned by this process count; the comparison adds 1 or 0 per row.
  for (ULONG i = 0; i < table->count; ++i) count += table->entries[i].ownerPid == GetCurrentProcessId();
  return count;
}

DWORD HandleCount() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  // A count of 0, whether reported by Wine or left by a failed call, falls back to the system
  // table.
  return count != 0 ? count : HandleCountFromSystemTable();
}

class HandleLeaks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Paired with CoUninitialize in TearDownTestSuite, on the thread that runs the tests.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Both services run a copy of the test service program, so the tests find one service running
    // and one stopped, each backed by a real file.
    const std::string program = CopyInto(TestPiece("vlt_testsvc.exe"), "C:\\VltTest\\leaks", "VltLeakSvc.exe");
    ASSERT_TRUE(CreateServiceDirectly("VltLeakSvc", program));
    ASSERT_TRUE(StartServiceDirectly("VltLeakSvc"));
    ASSERT_TRUE(WaitForServiceState("VltLeakSvc", SERVICE_RUNNING));
    // A stopped "VltGuard": the driver package counts as installed.
    ASSERT_TRUE(CreateServiceDirectly("VltGuard", program));
    // The folder the registry, rename and access procedures below are pointed at.
    MakeFolders("C:\\ProgramData\\VLTDRM");
  }
  static void TearDownTestSuite() {
    // Stops the service through the module's own procedure, then waits for the stopped state
    // before COM is released.
    StopServiceIfRunning("VltLeakSvc");
    WaitForServiceState("VltLeakSvc", SERVICE_STOPPED);
    CoUninitialize();
  }

  // Calls the action once to let Windows set up what it keeps for the process, then kCalls
  // times, and compares the handle counts around those calls.
  static void ExpectNoLeak(const char* name, const std::function<void()>& action) {
    action();
    const DWORD before = HandleCount();
    const ULONGLONG ms = ElapsedMs([&] {
      for (int i = 0; i < kCalls; ++i) action();
    });
    const DWORD after = HandleCount();
    // The figures are printed even when the counts match, so every run shows them.
    std::printf("%-38s handles before %lu, after %d calls %lu (%llu ms)\n", name, static_cast<unsigned long>(before),
                kCalls, static_cast<unsigned long>(after), ms);
    // Equality rather than at most: a procedure that closed handles it did not open would also
    // show up.
    EXPECT_EQ(after, before) << name;
  }
};

}  // namespace

TEST_F(HandleLeaks, HandleCountIsMeasured) {
  // The figures below mean something only if Windows reports the count.
  const DWORD before = HandleCount();
  // 0 here means neither the process count nor the system table gave a figure.
  ASSERT_GT(before, 0u);
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // A single event must raise the count by exactly one, which shows the figure follows this
  // process's own handles.
  EXPECT_EQ(HandleCount(), before + 1);
  CloseHandle(event);
  EXPECT_EQ(HandleCount(), before);
}

TEST_F(HandleLeaks, Services) {
  ExpectNoLeak("ServiceExists", [] { EXPECT_TRUE(ServiceExists("VltLeakSvc")); });
  ExpectNoLeak("ServiceExists (missing)", [] { EXPECT_FALSE(ServiceExists("VltNoSuchSvc")); });
  ExpectNoLeak("CreateAndStartService (exists)",
               [] { EXPECT_TRUE(CreateAndStartService("VltLeakSvc", "VltLeakSvc", "C:\\x.exe")); });
  ExpectNoLeak("StartServiceIfStopped (running)", [] { EXPECT_TRUE(StartServiceIfStopped("VltLeakSvc")); });
  ExpectNoLeak("StartServiceIfStopped (missing)", [] { EXPECT_FALSE(StartServiceIfStopped("VltNoSuchSvc")); });
  // VltGuard was created but never started, so this measures the path for a stopped service.
  ExpectNoLeak("StopServiceIfRunning (stopped)", [] { EXPECT_TRUE(StopServiceIfRunning("VltGuard")); });
  ExpectNoLeak("StopServiceIfRunning (missing)", [] { EXPECT_TRUE(StopServiceIfRunning("VltNoSuchSvc")); });
  ExpectNoLeak("InstallDriverInf (VltGuard present)", [] { EXPECT_TRUE(InstallDriverInf("C:\\x.inf")); });
}

TEST_F(HandleLeaks, RegistryAndProbes) {
  ExpectNoLeak("WriteUninstallEntry", [] { WriteUninstallEntry("C:\\ProgramData\\VLTDRM\\", "1.0", 1, 0); });
  ExpectNoLeak("GetOsVersionText", [] { EXPECT_FALSE(GetOsVersionText().empty()); });
  ExpectNoLeak("ClearPendingFileRenames", [] { ClearPendingFileRenames("C:\\ProgramData\\VLTDRM\\"); });
  ExpectNoLeak("IsProcessRunning", [] { EXPECT_FALSE(IsProcessRunning("VltNoSuchProgram.exe")); });
  ExpectNoLeak("GetComputerNameText", [] { EXPECT_FALSE(GetComputerNameText().empty()); });
  ExpectNoLeak("NewGuidText", [] { EXPECT_EQ(NewGuidText().size(), 32u); });
  // The test expects a 64-bit machine.
  ExpectNoLeak("GetNativeArchitecture", [] { EXPECT_EQ(GetNativeArchitecture(), kArchitectureAmd64); });
  ExpectNoLeak("IsWindows10", [] { EXPECT_FALSE(IsWindows10()); });
  // Both calls sit in one action, so each round leaves redirection as it found it.
  ExpectNoLeak("Disable/RevertFsRedirection", [] {
    EXPECT_TRUE(DisableFsRedirection());
    EXPECT_TRUE(RevertFsRedirection());
  });
  ExpectNoLeak("GrantEveryoneAccess", [] { EXPECT_TRUE(GrantEveryoneAccess("C:\\ProgramData\\VLTDRM\\")); });
  // A folder that does not exist must fail without leaving handles behind.
  ExpectNoLeak("GrantEveryoneAccess (missing)", [] { EXPECT_FALSE(GrantEveryoneAccess("C:\\VltNoSuchDir\\")); });
  ExpectNoLeak("CreateShortcut", [] {
    CreateShortcut("C:\\ProgramData\\VLTDRM\\VltLauncher.exe", "VeltraDRM", kShortcutInPrograms);
  });
}
