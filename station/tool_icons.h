// Icons of the pad window's tool buttons: the desktop's icon theme where it has the icon, a
// small drawing of the same thing where it does not, so the bar reads without tooltips.
// Window thread only.
#pragma once

#include <QIcon>

namespace cw {

enum class ToolIcon { Connect, Users, WebPage, OpenFile, Print, Font, Settings, Volume, Help, Library };

QIcon ToolButtonIcon(ToolIcon which);

} // namespace cw
