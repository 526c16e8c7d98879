#pragma once

#include <QString>
#include <functional>

#include "platform/ui_services.h"

class QWidget;

namespace pavek {

// UiServices over Qt Widgets. Every box is application-modal (the main window cannot be used
// while one is open) and is placed over the active window.
class QtUiServices : public UiServices {
 public:
  // The directory the file dialogs start in, as a host path.
  using StartDirectory = std::function<QString()>;

  QtUiServices();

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

  // By default the browsed directory: the current directory of the current drive.
  void setStartDirectory(StartDirectory startDirectory);
  // Told the folder of each file a file dialog answered (kept for the next run).
  using FolderChosen = std::function<void(const QString& hostFolder)>;
  void setFolderChosen(FolderChosen chosen) { folderChosen_ = std::move(chosen); }
  QString startDirectory() const;
  bool waitCursorShown() const { return waitCursor_; }

  // The DOS path answered for a file the user chose; a file outside every drive keeps its host
  // path, which the file services accept as well.
  static std::string answerPath(const QString& hostPath);

 private:
  std::optional<std::string> runFileDialog(std::string_view filter, bool save);

  StartDirectory startDirectory_;
  FolderChosen folderChosen_;
  bool waitCursor_ = false;
};

}  // namespace pavek
