#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "cli/terminal_progress.h"
#include "platform/ui_services.h"
#include "platform/ui_text.h"

namespace pavek::cli {

// UiServices for a run without a window: messages go to standard error, the code comes from a
// file or a hidden prompt, disk requests are answered at once when the disk is already there,
// else by the person at the terminal, else refused.
class CliUi : public UiServices {
 public:
  // Answers whether disk n is ready now (for example its volume file is in the folder).
  using DiskReady = std::function<bool(int volume)>;
  // Makes disk n ready before the request is answered (a fresh disk for a new volume).
  using DiskChange = std::function<void(int volume)>;

  // code: the protection code read from --code-file; without it a terminal is asked.
  explicit CliUi(std::optional<std::string> code) : code_(std::move(code)) {}

  // Gives a message box of the engine that came with a notice the line the command line shows
  // instead (one naming the real cause), by the notice's kind; nullopt keeps the engine's text.
  using MessageFilter = std::function<std::optional<std::string>(
      const Notice& notice, std::string_view text, std::string_view caption)>;
  void setMessageFilter(MessageFilter filter) { messageFilter_ = std::move(filter); }

  void setDiskReady(DiskReady ready) { diskReady_ = std::move(ready); }
  void setDiskChange(DiskChange change) { diskChange_ = std::move(change); }
  // The answer of the first open-file dialog (the last volume named on the command line);
  // every later one is cancelled, so an unreadable set is given up instead of asked for again.
  void setFileChoice(std::string dosPath) { fileChoice_ = std::move(dosPath); }
  // What the command does when a disk cannot be had and its request is cancelled
  // ("backup interrompu"); said after why the disk cannot be had.
  void setDiskRefusal(std::string text) { refusal_ = std::move(text); }
  // Why disk n cannot be had, in words ("disk introuvable (PATH)"); without it, or when it
  // answers nothing, "disk introuvable".
  using DiskWhy = std::function<std::string(int volume)>;
  void setDiskWhy(DiskWhy why) { diskWhy_ = std::move(why); }
  // Requests refused so far because nobody could insert the disk, and the disk of the last
  // one. Each disk is asked for and refused once; a later request for it is refused without
  // a word, so each entry stored on it fails without asking again.
  std::uint64_t refusals() const { return refusals_; }
  int lastRefused() const { return lastRefused_; }
  // The progress line of the running command: told of each disk, drawn as the work pumps,
  // taken off the screen before anything else is said on standard error.
  void setProgress(TerminalProgress* progress) { progress_ = progress; }

  Answer messageBox(std::string_view text, std::string_view caption, Buttons buttons,
                    Icon icon) override;
  std::optional<std::string> inputBox(std::string_view title, std::string_view prompt,
                                      std::string_view initial, int maxChars, bool secret) override;
  std::optional<std::string> openFileDialog(std::string_view filter) override;
  std::optional<std::string> saveFileDialog(std::string_view filter) override;
  Answer requestDisk(std::string_view text, int volume, char drive, Buttons buttons) override;
  void pumpMessages() override;  // hands a stop signal to the engine; moves the progress line
  std::unique_ptr<ProgressWindow> makeProgressWindow(std::uint16_t* abortFlag) override;
  void setWaitCursor(bool) override {}
  void notify(const Notice& notice) override {
    notice_ = notice;
    if (notice.kind == NoticeKind::VolumeWriteFailed) ++volumeWriteFailures_;
  }
  // Volumes that could not be written whole so far.
  int volumeWriteFailures() const { return volumeWriteFailures_; }

 private:
  std::optional<std::string> code_;
  MessageFilter messageFilter_;
  std::optional<Notice> notice_;  // told by the engine for the message box that follows
  DiskReady diskReady_;
  DiskChange diskChange_;
  DiskWhy diskWhy_;
  std::set<int> givenUp_;  // disks refused once
  std::uint64_t refusals_ = 0;
  int lastRefused_ = 0;
  int volumeWriteFailures_ = 0;
  std::optional<std::string> fileChoice_;
  int lastRequested_ = -1;
  int repeats_ = 0;
  std::string refusal_ = tx("abandon");
  TerminalProgress* progress_ = nullptr;
};

}  // namespace pavek::cli
