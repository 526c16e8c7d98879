#pragma once

#include <memory>

namespace pavek {

class HelpViewer;

// The help and the about box as the main window reaches them: one help viewer, made on
// first use and kept, and a fresh about box each time.
class ShellHelp {
 public:
  ShellHelp();
  ~ShellHelp();
  ShellHelp(const ShellHelp&) = delete;
  ShellHelp& operator=(const ShellHelp&) = delete;

  void contents();
  void topic(int context);
  void about();

  // The viewer once it has been asked for; none before.
  HelpViewer* viewer() const { return viewer_.get(); }

 private:
  HelpViewer& ensureViewer();

  std::unique_ptr<HelpViewer> viewer_;
};

}  // namespace pavek
