// The editor's icon, drawn in code: a dit and a dah. Window thread only.
#pragma once

#include <QIcon>

namespace kesp {

QIcon ProgramIcon();

} // namespace kesp
