#include "common/report_file.h"

#include <memory>

#include "common/run_time_error.h"

namespace tevol {
namespace {

IoCondition OpenCondition(const Status& s) {
  switch (s.code()) {
    case Status::Code::kNotFound: return IoCondition::kOpenNotFound;
    case Status::Code::kIsDirectory: return IoCondition::kOpenIsFolder;
    case Status::Code::kAccessDenied: return IoCondition::kOpenAccessDenied;
    case Status::Code::kNotRegular: return IoCondition::kOpenNotRegular;
    case Status::Code::kInvalidName: return IoCondition::kOpenInvalidName;
    default: return IoCondition::kOpenFailed;
  }
}

IoCondition WriteCondition(const Status& s) {
  return s.code() == Status::Code::kNoSpace ? IoCondition::kWriteDiskFull
                                             : IoCondition::kWriteFailed;
}

IoCondition CloseCondition(const Status& s) {
  return s.code() == Status::Code::kNoSpace ? IoCondition::kCloseDiskFull
                                             : IoCondition::kCloseFailed;
}

}  // namespace

void ReportFileWriter::Open(std::string_view name) {
  name_.assign(name);
  records_.clear();
  target_ = ReportTarget();
  Status s = env_->FindReportTarget(name_, &target_);
  if (!s.ok()) throw RunTimeError(OpenCondition(s), name_);
}

void ReportFileWriter::Write(std::string_view format, std::initializer_list<FormatArg> args) {
  if (!target_.writable) throw RunTimeError(IoCondition::kWriteReadOnly, name_);
  records_ += BuildRecord(format, args).bytes;
  records_ += "\r\n";
}

void ReportFileWriter::Close() {
  if (!target_.writable) throw RunTimeError(IoCondition::kWriteReadOnly, name_);
  std::unique_ptr<WritableFile> file;
  std::string temp;
  Status s = env_->NewTempFile(target_, &file, &temp);
  if (!s.ok()) throw RunTimeError(OpenCondition(s), name_);
  // From here on every failure removes the temporary file.
  auto fail = [&](IoCondition condition) {
    file.reset();
    env_->RemoveFile(temp);
    return RunTimeError(condition, name_);
  };
  s = file->Append(records_);
  if (!s.ok()) throw fail(WriteCondition(s));
  s = file->Sync();
  if (!s.ok()) throw fail(CloseCondition(s));
  s = file->Close();
  if (!s.ok()) throw fail(CloseCondition(s));
  s = env_->ReplaceFile(temp, target_.path);
  if (!s.ok()) throw fail(CloseCondition(s));
  records_.clear();
}

}  // namespace tevol
