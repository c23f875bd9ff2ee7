#include "keyboard/host/KLKeyboardPanels.h"

namespace pavona {

KLPanelFactory KLPanelFactory::standard() { return {}; }

}  // namespace pavona
