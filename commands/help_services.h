#pragma once

namespace pavek {

// The help viewer and the about box, which the application shell provides; the dialog reaches
// them only through here.
class HelpServices {
 public:
  virtual ~HelpServices() = default;

  // The help file's contents.
  virtual void contents() = 0;
  // The topic of a context number (301 to 306).
  virtual void topic(int context) = 0;
  // The about box, modal.
  virtual void about() = 0;
};

}  // namespace pavek
