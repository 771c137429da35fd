// Collecting the inbox while applicants save into it: every application ends up whole, once,
// in the collected folder, whether the files are renamed or copied across file systems.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <linux/fs.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "applications/application_file.h"
#include "applications/application_reader.h"
#include "platform/dos/collect.h"
#include "platform/pc/cp437.h"
#include "platform/pc/program_exit.h"
#include "support/scratch_folder.h"

namespace dravapp {
namespace {

namespace fs = std::filesystem;

Answers ApplicantAnswers(const Text& handle, int writer, int n) {
  Answers answers(kArtistAnswers, "x");
  answers[0] = handle;
  answers[1] = "writer " + std::to_string(writer) + " application " + std::to_string(n);
  return answers;
}

// Every application in the folder's files, by its bytes, how many times; a file that is not
// whole applications counts as "not whole".
[[maybe_unused]] std::map<std::string, int> ApplicationsIn(const fs::path& folder) {
  std::map<std::string, int> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string bytes = testing::ReadFileBytes(entry.path());
    const FileReading reading = ReadApplicationFile(bytes);
    if (reading.verdict != FileVerdict::Applications) ++found["not whole: " + entry.path().filename().string()];
    for (const ReadApplication& a : reading.applications) ++found[bytes.substr(a.offset, a.size)];
  }
  return found;
}

class Collecting : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { CollectByCopying(false); }
};

// Writers in processes of their own save, two of them under one handle, while the folder is
// collected over and over: nothing is lost, nothing is there twice, nothing is left.
TEST_P(Collecting, WhileApplicantsSaveNoApplicationIsLost) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the browser build has no processes to race";
#else
  CollectByCopying(GetParam());
  testing::ScratchFolder folder("dravapp-collect");
  const fs::path inbox = folder.Path() / "inbox";
  const fs::path collected = folder.Path() / "collected";
  fs::create_directory(inbox);
  fs::create_directory(collected);
  constexpr int kWriters = 4;
  constexpr int kEach = 150;
  const auto handle_of = [](int writer) { return writer < 2 ? Text("shared") : "own" + std::to_string(writer); };

  // How many collections have ended, shared with the writers: each waits, after every round of
  // its saves, for a collection begun after that round, so that the race is run however the
  // machine schedules the processes (a busy one could let the writers finish before a look).
  constexpr int kRound = 30;
  void* shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* collections_ended = new (shared) std::atomic<int>(0);

  // The writers start together, once the collecting starts: the end of a pipe closed.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      char go;
      if (::read(start[0], &go, 1) != 0 || ::chdir(inbox.c_str()) != 0) ::_exit(3);
      // A writer's failure (the run-time error's way out) ends its process, not the test.
      try {
        for (int n = 0; n < kEach; ++n) {
          WriteApplication(ApplicantKind::AnsiArtist, ApplicantAnswers(handle_of(w), w, n));
          if ((n + 1) % kRound == 0) {
            const int seen = collections_ended->load();
            while (collections_ended->load() < seen + 2) ::usleep(200);
          }
        }
      } catch (const ProgramExit& exit) {
        std::fprintf(stderr, "writer %d: %s\n", w, exit.message.c_str());
        ::_exit(4);
      }
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  int collections = 0;
  int moved_files = 0;
  auto collect = [&] {
    std::vector<CollectedFile> moved;
    EXPECT_EQ(CollectApplications(inbox.string(), collected.string(), moved), "");
    ++collections;
    collections_ended->fetch_add(1);
    for (const CollectedFile& f : moved) if (!f.error.empty()) ADD_FAILURE() << f.name << ": " << f.error;
    moved_files += static_cast<int>(std::count_if(moved.begin(), moved.end(), [](const CollectedFile& f) { return !f.collected_as.empty(); }));
  };
  for (std::size_t done = 0; done < writers.size();) {
    collect();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    done = 0;
    for (pid_t& pid : writers) {
      int status = 0;
      if (pid == 0) {
        ++done;
      } else if (::waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer ended with status " << status;
        pid = 0;
        ++done;
      }
    }
  }
  collect();

  std::map<std::string, int> expected;
  for (int w = 0; w < kWriters; ++w)
    for (int n = 0; n < kEach; ++n) ++expected[ApplicationRecord(ApplicantKind::AnsiArtist, ApplicantAnswers(handle_of(w), w, n))];
  const std::map<std::string, int> found = ApplicationsIn(collected);
  int missing = 0;
  for (const auto& [record, times] : expected) missing += found.count(record) ? 0 : 1;
  EXPECT_EQ(missing, 0) << "applications lost";
  EXPECT_TRUE(found == expected) << found.size() << " different applications found, " << expected.size() << " saved";
  EXPECT_TRUE(fs::is_empty(inbox));
  // The race was run: the files were moved many times over, under names of their own.
  EXPECT_GT(moved_files, kWriters);
  RecordProperty("collections", collections);
  RecordProperty("files_moved", moved_files);
  ::munmap(shared, sizeof(std::atomic<int>));
#endif
}

INSTANTIATE_TEST_SUITE_P(Moves, Collecting, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ByCopying" : "ByRenaming"; });

// What is not an application file stays; a name the destination holds is not replaced; the
// inbox itself is refused as the destination.
TEST(Collect, MovesApplicationFilesAndNothingElseAndReplacesNothing) {
  testing::ScratchFolder folder("dravapp-collect-names");
  const fs::path inbox = folder.Path() / "inbox";
  const fs::path collected = folder.Path() / "collected";
  fs::create_directory(inbox);
  fs::create_directory(collected);
  const std::string record = ApplicationRecord(ApplicantKind::AnsiArtist, ApplicantAnswers("a", 0, 0));
  for (const char* name : {"a.APP", "-rf *.APP", "notes.txt", "empty.APP"})
    std::ofstream(inbox / name, std::ios::binary) << (std::string(name) == "empty.APP" ? "" : record);
  fs::create_directory(inbox / "folder.APP");
  fs::create_symlink("/etc/passwd", inbox / "link.APP");
  std::ofstream(collected / "a.APP", std::ios::binary) << "collected before";
  std::ofstream(collected / "a.2.APP", std::ios::binary) << "and before that";

  std::vector<CollectedFile> moved;
  ASSERT_EQ(CollectApplications(inbox.string(), collected.string(), moved), "");
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].name, "-rf *.APP");
  EXPECT_EQ(moved[0].collected_as, "-rf *.APP");
  EXPECT_EQ(moved[1].name, "a.APP");
  EXPECT_EQ(moved[1].collected_as, "a.3.APP");
  EXPECT_EQ(testing::ReadFileBytes(collected / "a.APP"), "collected before");
  EXPECT_EQ(testing::ReadFileBytes(collected / "a.3.APP"), record);
  EXPECT_EQ(testing::ReadFileBytes(collected / "-rf *.APP"), record);
  for (const char* left : {"notes.txt", "empty.APP", "folder.APP", "link.APP"}) EXPECT_TRUE(fs::exists(fs::symlink_status(inbox / left))) << left;
  EXPECT_FALSE(fs::exists(inbox / "a.APP"));
  EXPECT_EQ(CollectApplications(inbox.string(), (inbox / "..//inbox").string(), moved), "the destination is the inbox itself");
  EXPECT_NE(CollectApplications((folder.Path() / "none").string(), collected.string(), moved), "");
}

// A file that cannot be taken out of the inbox (a folder made append-only: links to its files
// may be made elsewhere, none of its names removed) is said so and stays there alone, not in
// both folders as if collected.
TEST(Collect, AFileThatCannotLeaveTheInboxStaysThereAlone) {
#if !defined(__linux__) || defined(__EMSCRIPTEN__)
  GTEST_SKIP() << "append-only folders are Linux's";
#else
  testing::ScratchFolder folder("dravapp-collect-kept");
  const fs::path inbox = folder.Path() / "inbox";
  const fs::path collected = folder.Path() / "collected";
  fs::create_directory(inbox);
  fs::create_directory(collected);
  const std::string record = ApplicationRecord(ApplicantKind::AnsiArtist, ApplicantAnswers("kept", 0, 0));
  std::ofstream(inbox / "kept.APP", std::ios::binary) << record;
  struct AppendOnly {
    int fd;
    int flags = 0;
    bool set = false;
    explicit AppendOnly(const fs::path& path) : fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
      int with = 0;
      if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (with = flags | FS_APPEND_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &with) == 0))
        set = true;
    }
    ~AppendOnly() {
      if (set) ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      if (fd >= 0) ::close(fd);
    }
  } append_only(inbox);
  if (!append_only.set) GTEST_SKIP() << "no append-only folder here (it takes root, and a file system that has them)";

  std::vector<CollectedFile> moved;
  ASSERT_EQ(CollectApplications(inbox.string(), collected.string(), moved), "");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_NE(moved[0].error, "");
  EXPECT_EQ(moved[0].collected_as, "");
  EXPECT_EQ(testing::ReadFileBytes(inbox / "kept.APP"), record);
  EXPECT_TRUE(fs::is_empty(collected));
#endif
}

}  // namespace
}  // namespace dravapp
