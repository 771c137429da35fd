// The DOS file services of the PC: find an entry, create, open for appending, write CR LF lines,
// close, each answering with a DOS error code; and undoing an unfinished file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dravapp {

// The I/O steps a file goes through, so that a failure can say where it happened.
enum class FileStep { Create, Open, Lock, Link, ReadTail, Cut, Write, Close, Count };

// DOS error codes the services answer with (0 is success).
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosFileExists = 80;
inline constexpr int kDosDiskFull = 101;

struct FileStatus {
  int error = 0;
  FileStep step = FileStep::Open;  // the step that failed, when error is not 0
};

// An open file, locked against other programs, and what it takes to put it back as it was.
struct DosFile {
  int descriptor = -1;
  std::string name;
  bool created = false;            // this run made the file: undoing removes it
  std::int64_t end = 0;            // where the next write goes
  std::int64_t original_end = 0;   // where the file ended before the Ctrl-Z cut
  std::int64_t resume_at = 0;      // where writing began (the cut, or the old end)
  std::string cut_tail;            // the bytes the cut took off
};

// True when the name (in the locale's encoding) names an entry of any kind: file, directory,
// link, device.
bool FindEntry(const std::string& name);

// Make a new empty file, locked before its name appears in the folder. A file that appeared
// since the search is left alone, for it belongs to another program applying under the same
// name: the answer is then kDosFileExists.
FileStatus CreateNewFile(const std::string& name, DosFile& file);

// Open an existing file for appending and lock it. When one of its last 128 bytes is a Ctrl-Z,
// the file is cut at the first such byte and writing resumes there. A file that was removed or
// replaced while this waited for the lock answers kDosFileNotFound; a symbolic link is not
// followed and answers kDosAccessDenied.
FileStatus OpenForAppend(const std::string& name, DosFile& file);

// Write `text` followed by CR LF. A write the disk does not take in full answers kDosDiskFull.
FileStatus WriteLine(DosFile& file, std::string_view text);

// Close the file, releasing the lock. On failure the file is still held, for AbandonFile.
FileStatus CloseFile(DosFile& file);

// Put the file back as it was before this run touched it (a created file is removed) and close
// it. Best effort: it runs after a failure already being reported.
void AbandonFile(DosFile& file);

// Test seam: the `step_number`-th file step from now (counting Create, Open, Lock, Link,
// ReadTail, Cut, Write and Close as they happen) fails as if the system had answered
// `error_number` (an errno value). A failing write with error_number 0 writes half its bytes and
// stops there, as a disk that fills up does. Step number 0 turns the fault off.
void FailFileStep(int step_number, int error_number);

}  // namespace dravapp
