#pragma once
// A file system of a chosen kind mounted over a folder of its own while the
// object lives: for tests that need what such a file system does where the
// test machine's does not (ext2 made with 128-byte inodes keeps no birth
// times of files, ramfs neither birth times nor inode generations). Made in
// an image file and mounted through a loop device, or, for a file system in
// memory, mounted as it is. It needs the right to mount (root) and, for an
// image, the mkfs program and a free loop device; where anything is missing,
// mounted() is false and why() says what, for the test's skip. The
// destructor unmounts (lazily when a process still uses the mount; the loop
// device goes with the mount), whatever the test's outcome. The mount is
// made in a private mount namespace of the calling thread, which the
// processes it starts from then on share: a test process that is killed
// takes it along, and the image, removed once mounted, with it.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <juce_core/juce_core.h>

namespace lumo::testing {

class ScratchFileSystem {
 public:
  // Made in an image by `make`, the mkfs command line without the image
  // ("mkfs.ext2 -q -I 128").
  static ScratchFileSystem inImage(const std::string& make) { return ScratchFileSystem(make, {}); }
  // One that lives in memory, by its type ("ramfs").
  static ScratchFileSystem inMemory(const std::string& type) { return ScratchFileSystem({}, type); }

  ~ScratchFileSystem() {
    if (mounted_ && ::umount2(root_.getFullPathName().toRawUTF8(), 0) != 0)
      ::umount2(root_.getFullPathName().toRawUTF8(), MNT_DETACH);
    base_.deleteRecursively();
  }
  ScratchFileSystem(const ScratchFileSystem&) = delete;
  ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  // The mounted file system's top folder.
  const juce::File& root() const { return root_; }

 private:
  static constexpr off_t kImageBytes = off_t(32) << 20;

  ScratchFileSystem(const std::string& make, const std::string& type) {
    base_ = juce::File::getSpecialLocation(juce::File::tempDirectory)
                .getNonexistentChildFile("lumo-fs-" + juce::String(::getpid()), "");
    root_ = base_.getChildFile("mounted");
    if (::geteuid() != 0) {
      why_ = "mounting a file system needs root";
      return;
    }
    if (!root_.createDirectory()) {
      why_ = "no folder to mount on";
      return;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why_ = "no mount namespace of its own";
      return;
    }
    const std::string mountPoint = quoted(root_.getFullPathName().toStdString());
    if (make.empty()) {
      mounted_ = run("mount -t " + type + " none " + mountPoint);
      return;
    }
    const juce::File image = base_.getChildFile("image");
    if (!image.create() || ::truncate(image.getFullPathName().toRawUTF8(), kImageBytes) != 0) {
      why_ = "no room for the image in the temporary folder";
      return;
    }
    const std::string imagePath = quoted(image.getFullPathName().toStdString());
    if (!run(make + " " + imagePath)) return;
    mounted_ = run("mount -o loop " + imagePath + " " + mountPoint);
    image.deleteFile();  // the loop device holds it until the mount goes
  }

  static std::string quoted(const std::string& path) { return "'" + path + "'"; }

  // Runs a command line; false, with its output kept for why(), when it fails.
  bool run(const std::string& command) {
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
      why_ = "cannot run: " + command;
      return false;
    }
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    if (::pclose(pipe) == 0) return true;
    why_ = "\"" + command + "\" failed: " + output;
    return false;
  }

  juce::File base_;
  juce::File root_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace lumo::testing
