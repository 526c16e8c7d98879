#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_services.h"

namespace pavek {

// A backup is about to write volume `volume` on a disk of drive that already holds volumes of
// the same archive name from another set: asks whether to replace that set. Yes: its volumes
// there are removed. No: on the first disk the backup is cancelled, on a later one another
// disk is asked for (whose request offers Annuler).
bool askReplaceOlderSet(UiServices& ui, char drive, std::string_view archiveName, int volume,
                        const std::vector<std::string>& older);

}  // namespace pavek
