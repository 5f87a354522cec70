// The scene controller: its parameters load and its expressions are set up
// and bound like every controller's, so a script naming it loads as written.
// It writes nothing yet: 3D scenes, whose values it sets, do not exist here.
#pragma once

#include "effectctl/KECXController.h"

class KECXControllerK3X : public KECXController {
public:
    KECXControllerK3X() { m_type = TYPE_K3X; }
};
