// The DOS file services of the PC: find an entry, create, open for appending, write, close,
// each answering with a DOS error code; and undoing an unfinished file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dravapp {

// The I/O steps a file goes through, so that a failure can say where it happened.
enum class FileStep { Create, Open, Lock, Link, ReadTail, Cut, Write, Sync, Close, Count };

// DOS error codes the services answer with (0 is success).
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosFileExists = 80;
inline constexpr int kDosDiskFull = 101;

// DOS editors end a text file with a Ctrl-Z; one within the last 128 bytes of a file ends its text.
inline constexpr char kCtrlZ = '\x1A';
inline constexpr std::size_t kCtrlZTailBytes = 128;

// The name a new file is written under before it has its own, and that of any other temporary
// file the program makes in a folder of applications: a dot first, then this.
inline constexpr std::string_view kTemporaryPrefix = ".dravapp-";

struct FileStatus {
  int error = 0;
  FileStep step = FileStep::Open;  // the step that failed, when error is not 0
};

// An open file, locked against other programs, and what it takes to put it back as it was.
struct DosFile {
  int descriptor = -1;
  std::string name;
  std::string temporary_name;      // a new file's name in the folder until it is linked under `name`
  bool created = false;            // this run makes the file: undoing removes it
  bool named = false;              // a created file is under `name` in the folder
  std::int64_t original_end = 0;   // where the file ended when it was opened
  std::int64_t resume_at = 0;      // where the record goes (after the Ctrl-Z cut, or the old end)
  std::int64_t tail_start = 0;     // where `tail` starts in the file
  std::string tail;                // the file's last bytes, up to original_end, as read at the open
};

// True when the name (in the locale's encoding) names an entry of any kind: file, directory,
// link, device.
bool FindEntry(const std::string& name);

// Make a new empty file, locked, that has no name in the folder yet (or only a temporary one):
// WriteWhole gives it its name once it holds the whole record.
FileStatus CreateNewFile(const std::string& name, DosFile& file);

// Open an existing file for appending and lock it; its last `tail_bytes` bytes (128 at least)
// are read into file.tail. When one of its last 128 bytes is a Ctrl-Z, writing resumes at the
// first such byte. A file that was removed or replaced while this waited for the lock answers
// kDosFileNotFound; a symbolic link is not followed and answers kDosAccessDenied.
FileStatus OpenForAppend(const std::string& name, DosFile& file, std::size_t tail_bytes = 128);

// Write `bytes` at file.resume_at in one write, cutting off whatever lay beyond, and sync it
// to the disk. A new file is then linked under its name, whole; when another program made
// that name meanwhile the answer is kDosFileExists and nothing of this file is left. A write
// the disk does not take in full answers kDosDiskFull.
FileStatus WriteWhole(DosFile& file, std::string_view bytes);

// Close the file, releasing the lock. On failure the file is still held, for AbandonFile.
FileStatus CloseFile(DosFile& file);

// Put the file back as it was before this run touched it (a created file is removed) and close
// it. Best effort: it runs after a failure already being reported.
void AbandonFile(DosFile& file);

// Test seams. The `step_number`-th file step from now (counting Create, Open, Lock, Link,
// ReadTail, Cut, Write, Sync and Close as they happen) fails as if the system had answered
// `error_number` (an errno value). A failing write with error_number 0 writes half its bytes
// and stops there, as a disk that fills up does. Step number 0 turns the fault off.
void FailFileStep(int step_number, int error_number);
// The process stops dead just before the `step_number`-th file step from now (exit code 137,
// no clean-up of its own, as after SIGKILL), as the OOM killer or a power cut may stop it
// anywhere; with `half_write`, a write step first writes half its bytes, as a write cut short
// by the kill would.
void KillAtFileStep(int step_number, bool half_write = false);

}  // namespace dravapp
