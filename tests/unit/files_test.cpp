// The DOS file services: the error codes the system's answers become, and the real cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/files.h"
#include "support/scratch_folder.h"

namespace dravapp {
namespace {

namespace fs = std::filesystem;

using testing::ReadFileBytes;

// The folder's entries, hidden ones too: nothing temporary is left behind.
std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream("OLD.APP", std::ios::binary) << "old\r\n"; }
  void TearDown() override { FailFileStep(0, 0); }
  testing::ScratchFolder folder_{"dravapp-files"};
};

// Runs one service on a fresh file state; steps are counted as in FailFileStep.
enum class Service { CreateNew, CreateAndWrite, Append, AppendAndWrite, AppendAndClose };

FileStatus RunService(Service service) {
  DosFile file;
  const bool create = service == Service::CreateNew || service == Service::CreateAndWrite;
  FileStatus status = create ? CreateNewFile("NEW.APP", file) : OpenForAppend("OLD.APP", file);
  const bool write = service == Service::CreateAndWrite || service == Service::AppendAndWrite || service == Service::AppendAndClose;
  if (status.error == 0 && write) status = WriteWhole(file, "line\r\n");
  if (status.error == 0 && service == Service::AppendAndClose) status = CloseFile(file);
  AbandonFile(file);
  return status;
}

TEST_F(Files, SystemErrorsBecomeDosErrorCodes) {
  const struct {
    Service service;
    int step_number;
    int error_number;
    int dos_error;
    FileStep step;
  } kCases[] = {
      {Service::Append, 1, ENOENT, 2, FileStep::Open},
      {Service::CreateNew, 1, ENOENT, 3, FileStep::Create},  // a folder on the way is missing
      {Service::Append, 1, ENOTDIR, 3, FileStep::Open},
      {Service::Append, 1, EMFILE, 4, FileStep::Open},
      {Service::CreateNew, 1, ENFILE, 4, FileStep::Create},
      {Service::Append, 1, EACCES, 5, FileStep::Open},
      {Service::Append, 1, EPERM, 5, FileStep::Open},
      {Service::Append, 1, EISDIR, 5, FileStep::Open},
      {Service::CreateNew, 1, EEXIST, 80, FileStep::Create},
      {Service::CreateNew, 1, EROFS, 19, FileStep::Create},
      {Service::CreateAndWrite, 5, EEXIST, 80, FileStep::Link},  // made by another program meanwhile
      {Service::CreateAndWrite, 5, EACCES, 5, FileStep::Link},
      {Service::CreateAndWrite, 3, ENOSPC, 101, FileStep::Write},
      {Service::CreateAndWrite, 4, EIO, 29, FileStep::Sync},
      {Service::Append, 2, ENOLCK, 33, FileStep::Lock},
      {Service::Append, 3, EIO, 30, FileStep::ReadTail},
      {Service::AppendAndWrite, 4, ENOSPC, 101, FileStep::Write},
      {Service::AppendAndWrite, 4, EDQUOT, 101, FileStep::Write},
      {Service::AppendAndWrite, 4, EFBIG, 101, FileStep::Write},
      {Service::AppendAndWrite, 4, 0, 101, FileStep::Write},  // a short write
      {Service::AppendAndWrite, 4, EIO, 29, FileStep::Write},
      {Service::AppendAndWrite, 5, EIO, 29, FileStep::Sync},
      {Service::AppendAndClose, 6, EIO, 29, FileStep::Close},
      {Service::Append, 1, EXDEV, 31, FileStep::Open},  // anything else: general failure
  };
  for (const auto& c : kCases) {
#ifdef __EMSCRIPTEN__
    if (c.step == FileStep::Link) continue;  // the browser's file systems have no unnamed files
#endif
    SCOPED_TRACE("errno " + std::to_string(c.error_number) + " at step " + std::to_string(c.step_number));
    FailFileStep(c.step_number, c.error_number);
    const FileStatus status = RunService(c.service);
    EXPECT_EQ(status.error, c.dos_error);
    EXPECT_EQ(status.step, c.step);
    EXPECT_EQ(ReadFileBytes("OLD.APP"), "old\r\n");
    EXPECT_FALSE(fs::exists("NEW.APP"));
  }
}

TEST_F(Files, RealRefusals) {
  fs::create_directory("FOLDER.APP");
  std::ofstream("LOCKED.APP", std::ios::binary) << "locked";
  fs::permissions("LOCKED.APP", fs::perms::owner_read);
  fs::create_symlink("OLD.APP", "LINK.APP");
  fs::create_symlink("NOWHERE.APP", "DANGLING.APP");
  const struct {
    const char* name;
    bool create;
    int dos_error;
  } kCases[] = {
      {"MISSING.APP", false, 2},
      {"no/such/folder/X.APP", true, 3},
      {"OLD.APP/X.APP", true, 3},
      {"FOLDER.APP", false, 5},
      {"LOCKED.APP", false, 5},  // read-only, even to root
      {"OLD.APP", true, 80},     // creating never truncates
      {"LINK.APP", false, 5},    // a link is not followed
      {"DANGLING.APP", false, 5},
      {"LINK.APP", true, 80},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DosFile file;
    FileStatus status = c.create ? CreateNewFile(c.name, file) : OpenForAppend(c.name, file);
    if (status.error == 0 && c.create) status = WriteWhole(file, "new\r\n");
    EXPECT_EQ(status.error, c.dos_error);
    AbandonFile(file);
  }
  EXPECT_EQ(ReadFileBytes("OLD.APP"), "old\r\n");
  EXPECT_EQ(ReadFileBytes("LOCKED.APP"), "locked");
  EXPECT_FALSE(fs::exists("NOWHERE.APP"));
}

// A new file has no name until it holds its whole record, synced; then it is found locked by
// its maker until closed. One left unfinished leaves nothing behind.
TEST_F(Files, NewFileAppearsOnlyWholeAndLockedByItsMaker) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the browser's file systems have no unnamed files and no file locks";
#endif
  DosFile file;
  ASSERT_EQ(CreateNewFile("NEW.APP", file).error, 0);
  EXPECT_FALSE(fs::exists("NEW.APP"));
  ASSERT_EQ(WriteWhole(file, "made\r\n").error, 0);
  EXPECT_EQ(ReadFileBytes("NEW.APP"), "made\r\n");
  const int other = ::open("NEW.APP", O_RDWR | O_NOFOLLOW);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  ASSERT_EQ(CloseFile(file).error, 0);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"NEW.APP", "OLD.APP"}));

  for (int step : {3, 4, 5}) {  // the write, the sync, the link
    SCOPED_TRACE("step " + std::to_string(step));
    FailFileStep(step, EIO);
    ASSERT_EQ(CreateNewFile("NEXT.APP", file).error, 0);
    EXPECT_NE(WriteWhole(file, "next\r\n").error, 0);
    AbandonFile(file);
    EXPECT_EQ(file.descriptor, -1);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"NEW.APP", "OLD.APP"}));
  }
}

// Where a written file cannot be linked under its name (no /proc, a file system without
// links), it is written again under its name, still locked and never over another's.
TEST_F(Files, FileThatCannotBeLinkedIsWrittenUnderItsName) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the browser's file systems have no unnamed files and no file locks";
#endif
#if defined(__linux__) && !DRAVAPP_PORTABLE
  const int kRefusals[] = {ENOENT, EPERM, EOPNOTSUPP};  // ENOENT: no /proc to link an unnamed file through
#else
  const int kRefusals[] = {EPERM, EOPNOTSUPP};
#endif
  for (int refusal : kRefusals) {
    SCOPED_TRACE("errno " + std::to_string(refusal));
    fs::remove("NEW.APP");
    DosFile file;
    FailFileStep(5, refusal);
    ASSERT_EQ(CreateNewFile("NEW.APP", file).error, 0);
    ASSERT_EQ(WriteWhole(file, "named\r\n").error, 0);
    const int other = ::open("NEW.APP", O_RDWR | O_NOFOLLOW);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    ASSERT_EQ(CloseFile(file).error, 0);
    EXPECT_EQ(ReadFileBytes("NEW.APP"), "named\r\n");
    FailFileStep(5, refusal);
    ASSERT_EQ(CreateNewFile("OLD.APP", file).error, 0);
    EXPECT_EQ(WriteWhole(file, "over\r\n").error, 80);
    AbandonFile(file);
    EXPECT_EQ(ReadFileBytes("OLD.APP"), "old\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"NEW.APP", "OLD.APP"}));
  }
}

// Without unnamed files a new file is written under a temporary name first; those a killed
// program left behind (older than a minute, held by nobody) go when the next file is made,
// and one that its maker still holds, or that is young, stays.
TEST_F(Files, TemporaryFilesLeftBehindAreRemoved) {
#if (defined(__linux__) && !DRAVAPP_PORTABLE) || defined(__EMSCRIPTEN__)
  GTEST_SKIP() << "this build makes unnamed files, never temporary names";
#else
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const char* name : {".dravapp-1-1", ".dravapp-1-2", ".dravapp-1-3"}) {
    std::ofstream(name, std::ios::binary) << "part of a reco";
    if (std::string(name) != ".dravapp-1-3") fs::last_write_time(name, old);
  }
  // Under such names, what is not a regular file is never opened, only passed over: a pipe, and
  // a link to a file that would be old enough.
  ASSERT_EQ(::mkfifo(".dravapp-1-4", 0600), 0);
  std::ofstream("target", std::ios::binary) << "not ours";
  fs::last_write_time("target", old);
  fs::create_symlink("target", ".dravapp-1-5");
  const int held = ::open(".dravapp-1-2", O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  DosFile file;
  ASSERT_EQ(CreateNewFile("NEW.APP", file).error, 0);
  ASSERT_EQ(WriteWhole(file, "new\r\n").error, 0);
  ASSERT_EQ(CloseFile(file).error, 0);
  ::close(held);
  EXPECT_EQ(Entries(), (std::vector<std::string>{".dravapp-1-2", ".dravapp-1-3", ".dravapp-1-4", ".dravapp-1-5", "NEW.APP",
                                                 "OLD.APP", "target"}));
#endif
}

TEST_F(Files, FindEntrySeesEveryKind) {
  fs::create_directory("FOLDER.APP");
  fs::create_symlink("nowhere", "DANGLING.APP");
  EXPECT_TRUE(FindEntry("OLD.APP"));
  EXPECT_TRUE(FindEntry("FOLDER.APP"));
  EXPECT_TRUE(FindEntry("DANGLING.APP"));
  EXPECT_FALSE(FindEntry("NONE.APP"));
}

}  // namespace
}  // namespace dravapp
