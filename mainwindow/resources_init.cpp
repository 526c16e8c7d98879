/*
 * Registers the resources on the first call; later calls do nothing.
 */
#include "mainwindow/resources_init.h"

#include <QtGlobal>

// Kept outside the namespace because Q_INIT_RESOURCE cannot be used within one.
static void registerPavekResources() {
  Q_INIT_RESOURCE(pavek);
}

namespace pavek {

void initResources() {
  static const bool done = (registerPavekResources(), true);
  (void)done;
}

}  // namespace pavek
