// Saving a report, run as whole processes with pipes like the fixtures, where
// the name or the process's limits stand in the way. A name that is no place
// for a report ends a batch run with the OPEN error; a file-size limit with
// the WRITE error and the old report as it was; a line too long for the
// memory left with the READ error. No run leaves a temporary file, and none
// hangs or dies by a signal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "tests/process_runner.h"

namespace tevol::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = TEVOL_FIXTURE_DIR;

// A Tevol_2 session whose save fails at the OPEN: the fixture's input with
// the typed name replaced. Its standard output is the fixture's.
std::string SessionSavingAs(const std::string& name) {
  std::string input = ReadFileBytes((kFixtures / "Tevol_2/open_in_missing_folder/stdin").string());
  const std::string typed = "\nnodir/r.txt\n";
  std::size_t at = input.find(typed);
  if (at == std::string::npos) return "the fixture no longer types nodir/r.txt";
  return input.replace(at, typed.size(), "\n" + name + "\n");
}

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

const std::string kOld = "an older report\r\n" + std::string(300, 'o') + "\r\n";

struct Refused {
  const char* what;
  std::string name;
  std::function<void(const std::string& dir)> prepare;
  std::string error;  // standard error
  std::set<std::string> files;  // in the folder afterwards
};

TEST(SaveProcess, NamesThatAreNoPlaceForAReportEndTheBatchRunWithOpen) {
  const std::string kNotRegular = "- not a regular file\r\n";
  const Refused cases[] = {
      {"symbolic link to a missing file", "r.txt",
       [](const std::string& dir) { ASSERT_EQ(symlink("missing/r.txt", (dir + "/r.txt").c_str()), 0); },
       "\r\nrun-time error F6414: OPEN(r.txt)\r\n" + kNotRegular, {"r.txt"}},
      {"FIFO", "r.txt",
       [](const std::string& dir) { ASSERT_EQ(mkfifo((dir + "/r.txt").c_str(), 0644), 0); },
       "\r\nrun-time error F6414: OPEN(r.txt)\r\n" + kNotRegular, {"r.txt"}},
      {"device", "/dev/null", [](const std::string&) {},
       "\r\nrun-time error F6414: OPEN(/dev/null)\r\n" + kNotRegular, {}},
      {"NUL byte", std::string("abc\0def", 7), [](const std::string&) {},
       "\r\nrun-time error F6415: OPEN(abc" + std::string(1, '\0') + "def)\r\n- invalid file name\r\n",
       {}},
  };
  const std::string expected_out =
      ReadFileBytes((kFixtures / "Tevol_2/open_in_missing_folder/stdout").string());
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = MakeTempDir();
    c.prepare(dir);
    ProcessResult r = RunProgram("Tevol_2", {}, SessionSavingAs(c.name), dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(Difference(expected_out, r.out), "");
    EXPECT_EQ(FilesIn(dir), c.files);
    RemoveTree(dir);
  }
}

TEST(SaveProcess, SymbolicLinkToAReportReplacesItsTarget) {
  std::string plain = MakeTempDir();
  ASSERT_EQ(RunProgram("Tevol_2", {}, SessionSavingAs("r.txt"), plain).status, 0);
  const std::string report = ReadFileBytes(plain + "/r.txt");
  RemoveTree(plain);

  std::string dir = MakeTempDir();
  ASSERT_EQ(mkdir((dir + "/reports").c_str(), 0755), 0);
  WriteFileBytes(dir + "/reports/april.txt", kOld);
  ASSERT_EQ(symlink("reports/april.txt", (dir + "/r.txt").c_str()), 0);
  ProcessResult r = RunProgram("Tevol_2", {}, SessionSavingAs("r.txt"), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(lstat((dir + "/r.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Difference(report, ReadFileBytes(dir + "/reports/april.txt")), "");
  EXPECT_EQ(FilesIn(dir + "/reports"), std::set<std::string>{"april.txt"});
  RemoveTree(dir);
}

// Over a file-size limit the write fails (rather than the signal ending the
// program half way through), and the old report keeps every byte.
TEST(SaveProcess, FileSizeLimitIsAWriteErrorAndKeepsTheOldReport) {
  std::string dir = MakeTempDir();
  WriteFileBytes(dir + "/r.txt", kOld);
  ProcessResult r = RunProgram("Tevol_2", {}, SessionSavingAs("r.txt"), dir, {.file_size = 100});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\r\nrun-time error F6420: WRITE(r.txt)\r\n- disk full\r\n");
  EXPECT_EQ(ReadFileBytes(dir + "/r.txt"), kOld);
  EXPECT_EQ(FilesIn(dir), std::set<std::string>{"r.txt"});
  RemoveTree(dir);
}

// A line that never ends, under a memory limit: the READ error, not an abort.
// (AddressSanitizer reserves far more address space than any such limit.)
TEST(SaveProcess, LineTooLongForTheMemoryIsAReadError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
  std::string dir = MakeTempDir();
  ProcessResult r = RunProgram("Tevol_2", {}, std::string(150u << 20, '1'), dir,
                               {.address_space = 100ll << 20});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\r\nrun-time error F6511: READ(CON)\r\n- not enough memory for the input line\r\n");
  EXPECT_EQ(FilesIn(dir), std::set<std::string>{});
  RemoveTree(dir);
#endif
}

}  // namespace
}  // namespace tevol::testing
