// The room a folder must have before an applicant starts: one more application of the longest
// the forms make, in whole blocks, with a block for the folder to grow and one free file.
#include <gtest/gtest.h>

#include <string>

#include "applications/forms.h"
#include "platform/dos/folder.h"
#include "support/scratch_folder.h"

namespace dravapp {
namespace {

TEST(FolderRoom, TheLongestApplicationIsEveryFieldFilledToItsWidth) {
  // An ansi artist's: fourteen fields filled to their widths (52 x 7, 69 x 6 and 60: 838
  // bytes), the header (1,119) and the body's labels (240), 37 CR LFs and the two empty lines
  // before an appended one.
  EXPECT_EQ(LongestApplicationBytes(), 2275u);
}

TEST(FolderRoom, OneMoreApplicationMustFitInWholeBlocks) {
  const std::uint64_t kApplication = 2275;
  const std::uint64_t kFiles = kFilesForANewFile;
  const struct {
    const char* what;
    FolderRoom room;
    std::string shortfall;
  } kCases[] = {
      {"plenty", {1 << 20, 4096, 1000, true}, ""},
      {"one block for the file and one for the folder", {8192, 4096, kFiles, true}, ""},
      {"a byte short of them", {8191, 4096, kFiles, true}, "has no room for another application: 8191 bytes free, 8192 needed"},
      {"one block", {4096, 4096, kFiles, true}, "has no room for another application: 4096 bytes free, 8192 needed"},
      {"small blocks", {4096, 1024, kFiles, true}, ""},
      {"no file left", {1 << 20, 4096, 0, true}, "has no room for another application: no more files can be made on its file system"},
      {"a file short", {1 << 20, 4096, kFiles - 1, true},
       "has no room for another application: no more files can be made on its file system"},
      {"neither", {0, 4096, 0, true},
       "has no room for another application: 0 bytes free, 8192 needed; no more files can be made on its file system"},
      {"a file system that counts no files", {1 << 20, 4096, 0, false}, ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(RoomShortfall(c.room, kApplication), c.shortfall) << c.what;
}

TEST(FolderRoom, TheCurrentFolderSaysWhatItHas) {
  const testing::ScratchFolder folder{"dravapp-room"};
  const auto room = CurrentFolderRoom();
  ASSERT_TRUE(room.has_value());
  EXPECT_GT(room->block_bytes, 0u);
}

}  // namespace
}  // namespace dravapp
