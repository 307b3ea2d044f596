// ReportFileWriter saves a report file whole or not at all. The frame's save
// dialogue gives it the name (blanks at both ends already removed, a blank
// name already replaced), then the records, then closes it.
//
// The records are formed in memory. Close writes them to a temporary file
// beside the report's file, syncs and closes it and puts it in the file's
// place in one step (Env::ReplaceFile), so that at every instant the name
// holds either its old file whole or the new report whole: after a failure,
// a kill, a crash or a power loss alike. A name that is a symbolic link
// replaces the file at its end, and the replacement keeps the old file's
// permission bits. Only a regular file, or no file, is ever written.
//
// Failures throw RunTimeError naming the file, and leave no temporary file:
// - OPEN: the name is not a place for a report (a NUL byte in it, a missing
//   folder, a folder, a device, a pipe, a link to nothing), or the temporary
//   file cannot be made;
// - WRITE: an existing file that may not be written (at the first record,
//   before anything is written), or the temporary file cannot be written;
// - CLOSE: it cannot be synced, closed or put in the file's place.
#ifndef TEVOL_COMMON_REPORT_FILE_H_
#define TEVOL_COMMON_REPORT_FILE_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/platform/env.h"
#include "common/record_format.h"

namespace tevol {

class ReportFileWriter {
 public:
  explicit ReportFileWriter(Env* env) : env_(env) {}

  // Checks name as the place of the report; nothing is written yet.
  void Open(std::string_view name);
  // One record, kept whole with its first byte and followed by CR LF.
  void Write(std::string_view format, std::initializer_list<FormatArg> args);
  // Saves the records under the name.
  void Close();

  // The name the file was opened under (for reports).
  const std::string& name() const { return name_; }
  // After Open: the name holds a file that the report would replace.
  bool ReplacesAFile() const { return target_.exists && target_.writable; }
  // After Close: the saved file's full name, to show on the console.
  std::string ShownPath() const { return env_->ShownPath(target_.path); }

 private:
  Env* env_;
  std::string name_;
  ReportTarget target_;
  std::string records_;
};

}  // namespace tevol

#endif  // TEVOL_COMMON_REPORT_FILE_H_
