#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui_services.h"

namespace pavek::test {

// One prompt met by the scripted UI, as the code under test showed it.
struct Prompt {
  enum class Kind { Message, Input, OpenFile, SaveFile, Disk };
  Kind kind = Kind::Message;
  std::string text;     // message text, input prompt, dialog filter, disk request text
  std::string caption;  // message caption, input title
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  int volume = 0;       // disk requests
  bool secret = false;  // input boxes
  int maxChars = 0;     // input boxes
};

class RecordingProgressWindow;

// A UiServices that answers from a queue of expected prompts, fails the test on a prompt it
// did not expect, and records every prompt, progress line and gauge value.
class ScriptedUi : public UiServices {
 public:
  using Action = std::function<void()>;
  using DiskHandler = std::function<Answer(int volume, const std::string& text)>;

  ScriptedUi();
  ~ScriptedUi() override;

  // Expectations are met in order. text must equal the prompt's text exactly.
  ScriptedUi& expectMessage(std::string text, Answer answer = Answer::Ok, Action action = {});
  ScriptedUi& expectInput(std::string prompt, std::optional<std::string> answer,
                          Action action = {});
  ScriptedUi& expectOpenFile(std::optional<std::string> answer, Action action = {});
  ScriptedUi& expectSaveFile(std::optional<std::string> answer, Action action = {});
  ScriptedUi& expectDisk(std::string text, Answer answer = Answer::Ok, Action action = {});
  // Answers every disk request that the queue does not expect next (a DiskShelf does this).
  void onDiskRequest(DiskHandler handler) { diskHandler_ = std::move(handler); }
  // Runs at every pumpMessages call (for example to press the stop button after n blocks).
  void onPump(Action action) { pumpAction_ = std::move(action); }

  // Sets the abort flag of the newest progress window, as a confirmed stop request does.
  void requestStop();

  bool allExpectationsMet() const { return expectations_.empty(); }
  std::size_t pendingExpectations() const { return expectations_.size(); }
  const std::vector<Prompt>& prompts() const { return prompts_; }
  // Every call on every progress window, in order, as text: "create", "show", "hide", "top",
  // "repaint", "line 2 10,10 Backup en cours ...", "blank 1", "gauge 90 range 0..5",
  // "gauge 60 led 4,80", "gauge 90 value 3" (gauges are named by their y).
  const std::vector<std::string>& progressLog() const { return progressLog_; }
  // Also log what a window tells beside its lines: "entry c:\a.txt", "bytes 10/20",
  // "disk 2", "caption 60 Disk". Off unless asked, so the logs above stay as they are.
  void logProgressFacts(bool on) { logFacts_ = on; }
  std::size_t windowsMade() const { return windowsMade_; }
  int pumpCount() const { return pumpCount_; }
  int waitCursorDepth() const { return waitCursor_; }

  Answer messageBox(std::string_view text, std::string_view caption, Buttons buttons,
                    Icon icon) override;
  std::optional<std::string> inputBox(std::string_view title, std::string_view prompt,
                                      std::string_view initial, int maxChars, bool secret) override;
  std::optional<std::string> openFileDialog(std::string_view filter) override;
  std::optional<std::string> saveFileDialog(std::string_view filter) override;
  Answer requestDisk(std::string_view text, int volume, char drive, Buttons buttons) override;
  void pumpMessages() override;
  std::unique_ptr<ProgressWindow> makeProgressWindow(std::uint16_t* abortFlag) override;
  void setWaitCursor(bool on) override;
  void notify(const Notice& notice) override;
  // Every notice told, in order, with the number of prompts shown before it.
  struct Told {
    Notice notice;
    std::size_t promptsBefore = 0;
  };
  const std::vector<Told>& notices() const { return notices_; }

 private:
  friend class RecordingProgressWindow;
  struct Expectation {
    Prompt::Kind kind;
    std::string text;
    Answer answer = Answer::Ok;
    std::optional<std::string> reply;
    Action action;
  };
  std::optional<Expectation> take(Prompt::Kind kind, const std::string& text);
  void unexpected(const Prompt& prompt);
  std::optional<std::string> fileDialog(Prompt::Kind kind, std::string_view filter);

  std::deque<Expectation> expectations_;
  std::vector<Prompt> prompts_;
  std::vector<std::string> progressLog_;
  bool logFacts_ = false;
  std::vector<Told> notices_;
  DiskHandler diskHandler_;
  Action pumpAction_;
  std::uint16_t* newestAbortFlag_ = nullptr;
  std::size_t windowsMade_ = 0;
  int pumpCount_ = 0;
  int unexpectedCount_ = 0;
  int waitCursor_ = 0;
};

}  // namespace pavek::test
