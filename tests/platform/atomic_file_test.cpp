#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           (std::string("atomic_file_test_") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
            std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  static void Write(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  /// Names in the folder, so a leftover temporary file shows up.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(AtomicFileTest, CreatesANewFile) {
  const std::string path = PathOf("new.ini");
  EXPECT_TRUE(WriteFileAtomically(path, std::string("a\0b\n", 4)).ok());
  EXPECT_EQ(Read(path), std::string("a\0b\n", 4));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"new.ini"}));
}

TEST_F(AtomicFileTest, ReplacesAnExistingFileAndKeepsItsPermissions) {
  const std::string path = PathOf("settings.ini");
  Write(path, "old contents that are longer than the new ones");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(WriteFileAtomically(path, "new").ok());
  EXPECT_EQ(Read(path), "new");
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(WriteFileAtomically(path, "").ok());
  EXPECT_EQ(Read(path), "");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"settings.ini"}));
}

TEST_F(AtomicFileTest, WritesThroughASymbolicLink) {
  fs::create_directory(dir_ / "real");
  Write(PathOf("real/settings.ini"), "old");
  fs::create_symlink("real/settings.ini", dir_ / "link.ini");
  EXPECT_TRUE(WriteFileAtomically(PathOf("link.ini"), "new").ok());
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.ini"));
  EXPECT_EQ(Read(PathOf("real/settings.ini")), "new");
}

TEST_F(AtomicFileTest, FolderThatCannotHoldFilesIsReportedWithPathAndReason) {
  // Tests run as root, where permission bits stop nothing: a parent that is a regular file or a
  // folder that does not exist fails for everyone.
  Write(PathOf("plain-file"), "x");
  struct Row {
    const char* name;
    std::string path;
    const char* reason;
  };
  const Row rows[] = {
      {"parent-is-a-file", PathOf("plain-file/x.ini"), "Not a directory"},
      {"parent-missing", PathOf("missing/x.ini"), "No such file or directory"},
      {"path-is-a-folder-name", PathOf("sub/"), "Is a directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SerialStatus status = WriteFileAtomically(row.path, "data");
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.message, row.path + ": cannot save: " + row.reason);
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"plain-file"}));
}

TEST_F(AtomicFileTest, FailedRenameLeavesTheTargetAndNoTemporaryFile) {
  fs::create_directory(dir_ / "target");
  Write(PathOf("target/inside"), "old");
  const SerialStatus status = WriteFileAtomically(PathOf("target"), "new");
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.error, EISDIR);
  EXPECT_EQ(Read(PathOf("target/inside")), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"target"}));
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldContentsAndNoTemporaryFile) {
  const std::string path = PathOf("settings.ini");
  Write(path, "old");
  // A file size limit makes write() fail with EFBIG even for root; the signal it also raises is
  // ignored so the process lives on.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 16;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const SerialStatus status = WriteFileAtomically(path, std::string(1000, 'n'));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(status.error, EFBIG);
  EXPECT_EQ(status.message, path + ": cannot save: File too large");
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"settings.ini"}));
}

}  // namespace
}  // namespace tarvo::platform
