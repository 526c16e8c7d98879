/*
 * Plays the user in a test: each prompt is recorded, then compared with the front of a queue of
 * expectations, and on a match the expectation's action runs before its answer goes back. A prompt
 * that does not match fails the test but still gets an answer, so the code under test can go on.
 * Progress windows and their gauges write into one log held by the ScriptedUi, in call order, so
 * they must not outlive it. Expectations still queued at the end fail the test too.
 */
#include "scripted_ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "test_directory.h"

namespace pavek::test {

namespace {

const char* kindName(Prompt::Kind kind) {
  switch (kind) {
    case Prompt::Kind::Message:
      return "message";
    case Prompt::Kind::Input:
      return "input";
    case Prompt::Kind::OpenFile:
      return "open-file dialog";
    case Prompt::Kind::SaveFile:
      return "save-file dialog";
    case Prompt::Kind::Disk:
      return "disk request";
  }
  return "prompt";
}

// Keeps references to the log and to the facts switch, so turning the switch on or off also
// affects gauges already made. Captions alone depend on it here; a gauge at y 90 given the value 3
// logs "gauge 90 value 3" either way.
class RecordingGauge : public Gauge {
 public:
  RecordingGauge(std::vector<std::string>& log, int y, const bool& facts)
      : log_(log), y_(y), facts_(facts) {}
  void setCaption(std::string_view caption) override {
    if (facts_) log_.push_back("caption " + std::to_string(y_) + " " + std::string(caption));
  }
  void setRange(int minimum, int maximum) override {
    log_.push_back("gauge " + std::to_string(y_) + " range " + std::to_string(minimum) + ".." +
                   std::to_string(maximum));
  }
  void setLed(int spacing, int thickness) override {
    log_.push_back("gauge " + std::to_string(y_) + " led " + std::to_string(spacing) + "," +
                   std::to_string(thickness));
  }
  void setValue(int value) override {
    value_ = value;
    log_.push_back("gauge " + std::to_string(y_) + " value " + std::to_string(value));
  }
  int value() const override { return value_; }

 private:
  std::vector<std::string>& log_;
  int y_;
  const bool& facts_;
  int value_ = 0;
};

}  // namespace

class RecordingProgressWindow : public ProgressWindow {
 public:
  RecordingProgressWindow(ScriptedUi& ui, std::uint16_t* abortFlag) : ui_(ui) {
    // A 1 left in the flag by an earlier requestStop would otherwise carry over into this window.
    if (abortFlag != nullptr) *abortFlag = 0;
  }
  Gauge* addGauge(int id, int x, int y, int width, int height, int margin) override {
    log("gauge " + std::to_string(y) + " add " + std::to_string(id) + " " + std::to_string(x) +
        "," + std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height) +
        " margin " + std::to_string(margin));
    gauges_.push_back(std::make_unique<RecordingGauge>(ui_.progressLog_, y, ui_.logFacts_));
    // The window owns the gauge, and the pointer lasts as long as the window: when the vector
    // grows it moves the unique_ptrs, not the gauges they hold.
    return gauges_.back().get();
  }
  void create() override { log("create"); }
  void show() override { log("show"); }
  void hide() override { log("hide"); }
  void bringToTop() override { log("top"); }
  void repaintNow() override { log("repaint"); }
  void setLine(int k, int x, int y, std::string_view text) override {
    log("line " + std::to_string(k) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
        std::string(text));
  }
  void blankLine(int k) override { log("blank " + std::to_string(k)); }
  void setEntry(std::string_view name) override {
    if (ui_.logFacts_) log("entry " + std::string(name));
  }
  void setBytes(std::uint64_t done, std::uint64_t total) override {
    if (ui_.logFacts_) log("bytes " + std::to_string(done) + "/" + std::to_string(total));
  }
  void setDisk(int number) override {
    if (ui_.logFacts_) log("disk " + std::to_string(number));
  }

 private:
  void log(std::string entry) { ui_.progressLog_.push_back(std::move(entry)); }
  ScriptedUi& ui_;
  std::vector<std::unique_ptr<RecordingGauge>> gauges_;
};

ScriptedUi::ScriptedUi() {
  ownStateHome();  // a backup under test keeps its work file in a state directory of its own
}

ScriptedUi::~ScriptedUi() {
  // Prompts are met in order, so the first one left is the one that held up the others; that is
  // why it is named and the rest are just counted.
  if (!expectations_.empty()) {
    ADD_FAILURE() << expectations_.size() << " expected prompt(s) never shown; the first: "
                  << kindName(expectations_.front().kind) << " \"" << expectations_.front().text
                  << "\"";
  }
}

ScriptedUi& ScriptedUi::expectMessage(std::string text, Answer answer, Action action) {
  // Messages and disk requests answer with a button and leave the reply empty; inputs and file
  // dialogs answer with the reply, where nullopt reaches the caller as it is.
  expectations_.push_back({Prompt::Kind::Message, std::move(text), answer, {}, std::move(action)});
  return *this;
}

ScriptedUi& ScriptedUi::expectInput(std::string prompt, std::optional<std::string> answer,
                                    Action action) {
  expectations_.push_back(
      {Prompt::Kind::Input, std::move(prompt), Answer::Ok, std::move(answer), std::move(action)});
  return *this;
}

ScriptedUi& ScriptedUi::expectOpenFile(std::optional<std::string> answer, Action action) {
  expectations_.push_back(
      {Prompt::Kind::OpenFile, {}, Answer::Ok, std::move(answer), std::move(action)});
  return *this;
}

ScriptedUi& ScriptedUi::expectSaveFile(std::optional<std::string> answer, Action action) {
  expectations_.push_back(
      {Prompt::Kind::SaveFile, {}, Answer::Ok, std::move(answer), std::move(action)});
  return *this;
}

ScriptedUi& ScriptedUi::expectDisk(std::string text, Answer answer, Action action) {
  expectations_.push_back({Prompt::Kind::Disk, std::move(text), answer, {}, std::move(action)});
  return *this;
}

// Hands out the front expectation if it fits the prompt. Otherwise the queue stays untouched, so a
// stray prompt does not use up the expectation meant for a later one. File dialogs are matched by
// kind alone, because their expectations hold no text to compare with the filter.
std::optional<ScriptedUi::Expectation> ScriptedUi::take(Prompt::Kind kind,
                                                        const std::string& text) {
  if (expectations_.empty()) return std::nullopt;
  Expectation& front = expectations_.front();
  const bool textMatters = kind != Prompt::Kind::OpenFile && kind != Prompt::Kind::SaveFile;
  if (front.kind != kind || (textMatters && front.text != text)) return std::nullopt;
  // It leaves the queue before the caller runs its action, so an action that brings up another
  // prompt finds the next expectation in front.
  Expectation e = std::move(front);
  expectations_.pop_front();
  return e;
}

void ScriptedUi::unexpected(const Prompt& prompt) {
  ++unexpectedCount_;
  std::string wanted = expectations_.empty() ? std::string("nothing")
                                             : std::string(kindName(expectations_.front().kind)) +
                                                   " \"" + expectations_.front().text + "\"";
  ADD_FAILURE() << "unexpected " << kindName(prompt.kind) << " \"" << prompt.text
                << "\" (caption \"" << prompt.caption << "\"); expected " << wanted;
  // The count is kept for the object's whole life: 25 stray prompts are reported and answered, the
  // 26th aborts the process.
  if (unexpectedCount_ > 25) {
    // A loop that keeps asking would hang the test run.
    std::fprintf(stderr, "ScriptedUi: too many unexpected prompts, giving up\n");
    std::abort();
  }
}

Answer ScriptedUi::messageBox(std::string_view text, std::string_view caption, Buttons buttons,
                              Icon icon) {
  Prompt p{Prompt::Kind::Message, std::string(text), std::string(caption), buttons, icon};
  prompts_.push_back(p);
  if (auto e = take(p.kind, p.text)) {
    if (e->action) e->action();
    return e->answer;
  }
  unexpected(p);
  // An unexpected box is declined where its buttons allow: Ok alone gives Ok, YesNo and YesAllNo
  // give No, and other sets give Cancel.
  if (buttons == Buttons::Ok) return Answer::Ok;
  return buttons == Buttons::YesNo || buttons == Buttons::YesAllNo ? Answer::No : Answer::Cancel;
}

std::optional<std::string> ScriptedUi::inputBox(std::string_view title, std::string_view prompt,
                                                std::string_view /*initial*/, int maxChars,
                                                bool secret) {
  Prompt p{Prompt::Kind::Input, std::string(prompt), std::string(title)};
  p.secret = secret;
  p.maxChars = maxChars;
  prompts_.push_back(p);
  if (auto e = take(p.kind, p.text)) {
    if (e->action) e->action();
    // With maxChars 8, a scripted reply of 10 characters comes back as its first 8; a shorter one
    // is returned whole.
    if (e->reply && static_cast<int>(e->reply->size()) > maxChars) {
      return e->reply->substr(0, static_cast<std::size_t>(maxChars));  // the box's text limit
    }
    return e->reply;
  }
  unexpected(p);
  return std::nullopt;
}

std::optional<std::string> ScriptedUi::fileDialog(Prompt::Kind kind, std::string_view filter) {
  // The filter is stored as the text, so a test can check it through prompts() although take does
  // not compare it.
  Prompt p{kind, std::string(filter), {}};
  prompts_.push_back(p);
  if (auto e = take(p.kind, p.text)) {
    if (e->action) e->action();
    return e->reply;
  }
  unexpected(p);
  return std::nullopt;
}

std::optional<std::string> ScriptedUi::openFileDialog(std::string_view filter) {
  return fileDialog(Prompt::Kind::OpenFile, filter);
}

std::optional<std::string> ScriptedUi::saveFileDialog(std::string_view filter) {
  return fileDialog(Prompt::Kind::SaveFile, filter);
}

Answer ScriptedUi::requestDisk(std::string_view text, int volume, char /*drive*/, Buttons buttons) {
  Prompt p{Prompt::Kind::Disk, std::string(text), "Requete", buttons};
  p.volume = volume;
  prompts_.push_back(p);
  if (auto e = take(p.kind, p.text)) {
    if (e->action) e->action();
    return e->answer;
  }
  // The queue is asked first, so a test can script one particular request and leave the others to
  // the handler. A request fails the test only when neither takes it.
  if (diskHandler_) return diskHandler_(volume, p.text);
  unexpected(p);
  return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
}

void ScriptedUi::pumpMessages() {
  // Counted before the action runs, so an action that reads pumpCount() sees 1 on the first call.
  ++pumpCount_;
  if (pumpAction_) pumpAction_();
}

std::unique_ptr<ProgressWindow> ScriptedUi::makeProgressWindow(std::uint16_t* abortFlag) {
  ++windowsMade_;
  // Only the latest flag is kept, and it is not cleared when the window goes, so the flag must
  // still exist whenever requestStop is called. A window made with null turns requestStop into a
  // no-op, even if an older window had a flag.
  newestAbortFlag_ = abortFlag;
  progressLog_.push_back("new window");
  return std::make_unique<RecordingProgressWindow>(*this, abortFlag);
}

void ScriptedUi::setWaitCursor(bool on) {
  // A depth rather than a switch: on, on, off leaves 1, and balanced calls end at 0.
  waitCursor_ += on ? 1 : -1;
}

void ScriptedUi::requestStop() {
  if (newestAbortFlag_ != nullptr) *newestAbortFlag_ = 1;
}

void ScriptedUi::notify(const Notice& notice) {
  // The prompt count places the notice among the prompts: 2 means it came after the second and
  // before any third.
  notices_.push_back({notice, prompts_.size()});
}

}  // namespace pavek::test
