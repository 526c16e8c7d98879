#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/notice.h"
#include "platform/progress_window.h"

namespace pavek {

// YesAllNo adds "Oui à tout" between Yes and No; it answers All.
enum class Buttons { Ok, OkCancel, YesNo, YesAllNo };
enum class Icon { None, Warning, Question, Stop };  // Warning is the exclamation mark
enum class Answer { Ok, Cancel, Yes, No, All };

// Everything the engine and the dialog ask of a person goes through here, so the same code
// runs in the window, in the command-line tool and under test.
class UiServices {
 public:
  virtual ~UiServices() = default;

  virtual Answer messageBox(std::string_view text, std::string_view caption, Buttons buttons,
                            Icon icon) = 0;
  // A single-line input box; nullopt when left with Cancel. maxChars is the buffer size less one.
  virtual std::optional<std::string> inputBox(std::string_view title, std::string_view prompt,
                                              std::string_view initial, int maxChars,
                                              bool secret) = 0;
  // Filters in the form "ARCHIVE|*.001;*.002|TOUT|*.*"; answers a DOS path, nullopt on Cancel.
  virtual std::optional<std::string> openFileDialog(std::string_view filter) = 0;
  virtual std::optional<std::string> saveFileDialog(std::string_view filter) = 0;
  // "Veuillez insérer le disk N." and its kin, caption "Requete". volume is the disk asked for,
  // kLastDisk for the last disk of a set; drive is the lower-case letter of the drive.
  virtual Answer requestDisk(std::string_view text, int volume, char drive, Buttons buttons) = 0;
  // Handles pending events and returns without waiting.
  virtual void pumpMessages() = 0;
  // The window clears *abortFlag when it is made and sets it to 1 on a confirmed stop request.
  virtual std::unique_ptr<ProgressWindow> makeProgressWindow(std::uint16_t* abortFlag) = 0;
  virtual void setWaitCursor(bool on) = 0;
  // What happened, as a value, told just before the message box that shows it (when there is
  // one). Implementations that have no use for it keep this one.
  virtual void notify(const Notice& notice) { (void)notice; }

  static constexpr int kLastDisk = 0;
};

}  // namespace pavek
