#pragma once

#include <string>

#include "engine/entry_failure.h"
#include "platform/ui_services.h"

namespace pavek {

// Tells why an entry (or, with catalogue, the catalogue) could not be restored or tested: its
// notice for the caller, then its message box. volume is the volume of its stored form (0 when
// none was reached), cause the errno of a failed write (0 otherwise), link the host path of a
// link the destination met (empty when none): the box names it.
void tellEntryFailure(UiServices& ui, EntryFailure failure, const std::string& shownName,
                      bool catalogue, int volume, int cause, const std::string& link = {});

}  // namespace pavek
