#include "cli/cli_ui.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/host_text.h"
#include "cli/shown_name.h"
#include "cli/stop_signals.h"
#include "cli/stoppable_window.h"
#include "cli/terminal.h"
#include "platform/silent_progress_window.h"
#include "platform/ui_text.h"

namespace pavek::cli {

namespace {

// One line per message: the line breaks of a window's text become blanks.
void print(std::string_view caption, std::string_view text) {
  std::string line;
  for (char c : text) {
    if (c != '\n') {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  std::fputs(fillIn(tx("%1 : %2\n"), caption, ShownName(line)).c_str(), stderr);
}

}  // namespace

void CliUi::pumpMessages() {
  StopSignals::deliver();
  if (progress_ != nullptr) progress_->tick();
}

Answer CliUi::messageBox(std::string_view text, std::string_view caption, Buttons buttons, Icon) {
  if (progress_ != nullptr) progress_->clear();
  std::optional<std::string> line;
  if (messageFilter_ && notice_) line = messageFilter_(*notice_, text, caption);
  notice_.reset();
  if (line) {
    std::fprintf(stderr, "%s\n", ShownName(*line).c_str());
  } else {
    print(caption, HostText(text));
  }
  switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel:
      return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesAllNo:  // asked again for each file, so each gets its line
      return Answer::Yes;
  }
  return Answer::Ok;
}

std::optional<std::string> CliUi::inputBox(std::string_view title, std::string_view prompt,
                                           std::string_view, int, bool) {
  std::optional<std::string> answer = code_;
  if (progress_ != nullptr) progress_->clear();
  if (!answer && Terminal::present()) {
    answer = Terminal::readHidden(prompt);  // never echoed, secret or not
  }
  if (!answer) {
    // Both the writer and the reader ask again until they get a code: nobody can give one.
    print(title, tx("aucun code : donnez-le avec --code-file FICHIER ou sur un terminal."));
    std::fflush(nullptr);
    std::exit(kRefusedStatus);
  }
  // Never cut here: the writer refuses a code it cannot keep whole, the reader cuts it.
  return answer;
}

std::optional<std::string> CliUi::openFileDialog(std::string_view) {
  auto choice = std::move(fileChoice_);
  fileChoice_.reset();
  return choice;
}

std::optional<std::string> CliUi::saveFileDialog(std::string_view) {
  return std::nullopt;
}

Answer CliUi::requestDisk(std::string_view text, int volume, char, Buttons buttons) {
  if (volume == kLastDisk) return Answer::Ok;
  // For tests: with PAVEK_TEST_STOP_AT_DISK=N the process stops itself (SIGSTOP) when disk N
  // is asked for, so that a test can end it at that point of the run, every time the same.
  static const int stopAt = [] {
    const char* text = std::getenv("PAVEK_TEST_STOP_AT_DISK");
    return text != nullptr ? std::atoi(text) : 0;
  }();
  if (volume == stopAt) ::raise(SIGSTOP);
  const bool refusedBefore = givenUp_.count(volume) != 0;
  if (refusedBefore && buttons == Buttons::OkCancel) {  // said once already
    ++refusals_;
    lastRefused_ = volume;
    return Answer::Cancel;
  }
  if (progress_ != nullptr) progress_->setVolume(volume);
  repeats_ = volume == lastRequested_ ? repeats_ + 1 : 0;
  lastRequested_ = volume;
  if (diskChange_) diskChange_(volume);
  // What the disk check says of a full disk goes on a line of its own.
  if (diskReady_ && progress_ != nullptr) progress_->clear();
  // A disk that is there but was not taken (another set's) is not offered a second time.
  if (repeats_ == 0 && (!diskReady_ || diskReady_(volume))) return Answer::Ok;
  if (progress_ != nullptr) progress_->clear();
  if (Terminal::present() && repeats_ < 20 && Terminal::waitForEnter(text)) return Answer::Ok;
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  if (buttons == Buttons::OkCancel) {
    givenUp_.insert(volume);
    ++refusals_;
    lastRefused_ = volume;
    std::string why = diskWhy_ ? diskWhy_(volume) : std::string();
    if (why.empty()) why = tx("disk introuvable");
    // On a terminal the person gave up (end of input, or the disk never came).
    print(tx("Requete"),
          fillIn(Terminal::present() ? tx("%1 ; %2.")
                                     : tx("%1 et aucun terminal pour le demander ; %2."),
                 why, refusal_));
    return Answer::Cancel;
  }
  // A request that cannot be cancelled cannot be answered without the disk.
  print(tx("Requete"), tx("disk introuvable et aucun terminal pour le demander ; abandon."));
  std::fflush(nullptr);
  std::exit(kFailedStatus);
}

std::unique_ptr<ProgressWindow> CliUi::makeProgressWindow(std::uint16_t* abortFlag) {
  return std::make_unique<StoppableWindow>(abortFlag,
                                           std::make_unique<SilentProgressWindow>(abortFlag));
}

}  // namespace pavek::cli
