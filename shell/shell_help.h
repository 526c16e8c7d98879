#pragma once

#include <memory>

#include "commands/help_services.h"

namespace pavek {

class HelpViewer;

// The help and the about box as the main window reaches them: one help viewer, made on
// first use and kept, and a fresh about box each time.
class ShellHelp : public HelpServices {
 public:
  ShellHelp();
  ~ShellHelp() override;
  ShellHelp(const ShellHelp&) = delete;
  ShellHelp& operator=(const ShellHelp&) = delete;

  void contents() override;
  void topic(int context) override;
  void about() override;

  // The viewer once it has been asked for; none before.
  HelpViewer* viewer() const { return viewer_.get(); }

 private:
  HelpViewer& ensureViewer();

  std::unique_ptr<HelpViewer> viewer_;
};

}  // namespace pavek
