#pragma once

// The user of a benchmark: nobody is asked anything and every request is answered at once.
// A message is printed to standard error and counted, since none should come; disk requests
// are counted for the runs that must never need a second disk.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/silent_progress_window.h"
#include "platform/ui_services.h"

class SilentUi : public pavek::UiServices {
 public:
  int messages = 0;
  int diskRequests = 0;
  pavek::Answer messageBox(std::string_view text, std::string_view, pavek::Buttons,
                           pavek::Icon) override {
    std::fprintf(stderr, "unexpected message: %.*s\n", static_cast<int>(text.size()), text.data());
    ++messages;
    return pavek::Answer::Ok;
  }
  std::optional<std::string> inputBox(std::string_view, std::string_view, std::string_view, int,
                                      bool) override {
    return std::string();
  }
  std::optional<std::string> openFileDialog(std::string_view) override { return std::nullopt; }
  std::optional<std::string> saveFileDialog(std::string_view) override { return std::nullopt; }
  pavek::Answer requestDisk(std::string_view, int, char, pavek::Buttons) override {
    ++diskRequests;
    return pavek::Answer::Ok;
  }
  void pumpMessages() override {}
  std::unique_ptr<pavek::ProgressWindow> makeProgressWindow(std::uint16_t* abortFlag) override {
    return std::make_unique<pavek::SilentProgressWindow>(abortFlag);
  }
  void setWaitCursor(bool) override {}
};
