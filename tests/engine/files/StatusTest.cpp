// A Status says a failure's errno and, where a kernel call gave it, which
// call: from the file system's -errno results, and through the services and
// the copy as far as their callers.
#include "files/Status.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "FaultyFileSystem.h"
#include "TempDir.h"
#include "files/FileServices.h"

namespace zentabi {
namespace {

using testing::TempDir;

TEST(StatusTest, AFileSystemResultSaysItsErrnoAndCallOnlyWhenItFailed) {
  struct Case {
    long result;
    FsCall call;
    bool ok;
    int error;
    FsCall said;
  };
  const Case cases[] = {
      {0, FsCall::kFsync, true, 0, Status::kNoCall},
      {7, FsCall::kRead, true, 0, Status::kNoCall},  // a length, or a descriptor
      {-EIO, FsCall::kFsync, false, EIO, FsCall::kFsync},
      {-ENOSPC, FsCall::kWrite, false, ENOSPC, FsCall::kWrite},
  };
  for (const Case& c : cases) {
    const Status status = Status::FromResult(c.result, c.call);
    EXPECT_EQ(status.Ok(), c.ok) << c.result;
    EXPECT_EQ(status.Errno(), c.error) << c.result;
    EXPECT_EQ(status.Call(), c.said) << c.result;
  }
  // What the engine finds itself names no call; no failure names none either.
  EXPECT_EQ(Status{ESTALE}.Call(), Status::kNoCall);
  EXPECT_EQ(Status(0, FsCall::kOpenAt).Call(), Status::kNoCall);
  EXPECT_TRUE(Status(0, FsCall::kOpenAt).Ok());
  EXPECT_TRUE(Status{}.Ok());
}

// The call that failed reaches the caller of a service, through the steps of
// a replacing copy too.
TEST(StatusTest, TheFailedCallReachesTheServicesCaller) {
  TempDir dir;
  dir.MakeFolder("from");
  dir.MakeFolder("to");
  dir.WriteFile("from/f", "data");
  for (const FsCall call : {FsCall::kOpenAt, FsCall::kFsync, FsCall::kRenameAt2, FsCall::kFchmod}) {
    SCOPED_TRACE(FsCallName(call));
    FaultyFileSystem faulty;
    const FileServices services(faulty);
    FolderHandle from;
    FolderHandle to;
    ASSERT_TRUE(services.OpenFolder(dir / "from", from).Ok());
    ASSERT_TRUE(services.OpenFolder(dir / "to", to).Ok());
    faulty.FailNth(call, 1, EIO);
    FileIdentity copied;
    const Status status = services.CopyReplace(from, "f", to, copied);
    EXPECT_EQ(status.Errno(), EIO);
    EXPECT_EQ(status.Call(), call);
  }
}

}  // namespace
}  // namespace zentabi
