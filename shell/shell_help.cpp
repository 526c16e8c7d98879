/*
 * Contents and topic requests share one viewer through ensureViewer; about never touches it.
 */
#include "shell/shell_help.h"

#include "shell/about_dlg.h"
#include "shell/help_viewer.h"

namespace pavek {

// Defined here, where HelpViewer is a complete type, because unique_ptr must be able to delete it.
ShellHelp::ShellHelp() = default;
ShellHelp::~ShellHelp() = default;

void ShellHelp::contents() {
  ensureViewer().showContents();
}

void ShellHelp::topic(int context) {
  ensureViewer().showTopic(context);
}

void ShellHelp::about() {
  AboutDlg::run();
}

HelpViewer& ShellHelp::ensureViewer() {
  if (!viewer_) viewer_ = std::make_unique<HelpViewer>();
  return *viewer_;
}

}  // namespace pavek
